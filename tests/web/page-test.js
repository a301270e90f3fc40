// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tests/web/page-test.js SITE_DIR TITLE.rgba [SHOTS_DIR]
// The instrument's page in headless Chromium, played through the DevTools
// protocol's touch events as a phone would be: the first picture (title over
// grid, as the native build draws it: TITLE.rgba, 320 x 480 RGBA, and byte
// for byte so), the picture in silence after playing (byte for byte the
// native grid alone, grid.rgba beside TITLE.rgba: a frame drawn over the one
// before leaves nothing of it behind), the start
// tap, a press, a glide and a lift (the sound the worklet hands to Web Audio holds the
// pitch each height gives, and dies away), the trace on screen, a corner tap
// and a slider drag that change the voice, hiding (the sound suspended, the
// settings stored), and after a reload the settings kept, the last change by
// the page's unloading alone; a second finger plays nothing, the mouse plays
// as a finger; a note key plays its note, Ctrl+G and Ctrl+L turn on the
// guides and the snapping (the keys kept from the browser, the aids in the
// page's storage), and the address sets the aids; ] steps through the voices
// (keeping a changed one in the page's storage first), named in the title
// and by the voice button under the picture, which steps on a tap; the worklet
// names the frame each batch of writes sounds from, at 512-frame steps and,
// with ?latency=low, at 128-frame ones. Prints the page's
// figures: download size, time to first picture, touch-to-sound latency.
// SHOTS_DIR, if given, gets a screenshot of the page while it sounds
// (trace.png).
'use strict';

const fs = require('fs');
const path = require('path');
const {Browser, serve} = require('../../tools/web/browser.js');

const kMaxDownloadBytes = 1.5e6;
const kWidth = 320, kHeight = 480;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

// Pitch in Hz for a touch at height y with the voice's base and range.
function expectedPitch(y, base, range) {
  const increment = base + ((480 - y) / 20) * (range + 0.1);
  return 44100 * increment * 33 / 32768;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Installed in the page: every block handed to Web Audio with the time it was
// handed, and measures over a span of those times.
const kPageTools = `
  window.heard = [];
  Module.soundTap = (frames) => heard.push({at: performance.now(), frames});
  window.span = (from, to) => {
    const left = [];
    for (const b of heard) if (b.at >= from && b.at < to) for (let i = 0; i < b.frames.length; i += 2) left.push(b.frames[i]);
    return left;
  };
  window.measure = (from, to) => {
    const s = span(from, to);
    let crossings = 0, sum = 0, peak = 0;
    for (let i = 1; i < s.length; ++i) if (s[i - 1] < 0 && s[i] >= 0) crossings += 1;
    for (const v of s) { sum += v * v; peak = Math.max(peak, Math.abs(v)); }
    return {frames: s.length, pitch: crossings * 44100 / Math.max(1, s.length), rms: Math.sqrt(sum / Math.max(1, s.length)), peak};
  };
  window.fingersSeen = new Set();
  document.getElementById('screen').addEventListener('touchstart', (e) => {
    for (const t of e.changedTouches) fingersSeen.add(t.identifier);
  });
  window.picture = () => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 480).data);
  1`;

class Player {
  constructor(page) { this.page = page; }

  async box() {
    return this.page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                        return {left: r.left, top: r.top, width: r.width, height: r.height}; })()`);
  }

  // One touch event with the fingers still down after it, [x, y, id] in
  // points of the instrument's screen; the page's time just before.
  async fingers(type, down) {
    const b = this.screenBox || (this.screenBox = await this.box());
    const at = await this.page.evaluate('performance.now()');
    const touchPoints = down.map(([x, y, id]) => ({x: b.left + x * b.width / kWidth, y: b.top + y * b.height / kHeight, id}));
    await this.page.send('Input.dispatchTouchEvent', {type, touchPoints});
    return at;
  }

  // The one finger.
  touch(type, x, y) { return this.fingers(type, type === 'touchEnd' ? [] : [[x, y, 1]]); }

  // The left mouse button: pressed, moved, released.
  async mouse(type, x, y) {
    const b = this.screenBox || (this.screenBox = await this.box());
    const at = await this.page.evaluate('performance.now()');
    await this.page.send('Input.dispatchMouseEvent', {type, x: b.left + x * b.width / kWidth, y: b.top + y * b.height / kHeight,
                                                       button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1});
    return at;
  }

  async tap(x, y) {
    await this.touch('touchStart', x, y);
    await this.touch('touchEnd');
  }

  async drag(fromX, fromY, toX, toY) {
    await this.touch('touchStart', fromX, fromY);
    for (let k = 1; k <= 5; ++k) await this.touch('touchMove', fromX + (toX - fromX) * k / 5, fromY + (toY - fromY) * k / 5);
    await this.touch('touchEnd');
  }

  // Holds a note at y: the sound over the middle of the hold.
  async note(x, y, holdMs = 700) {
    const down = await this.touch('touchStart', x, y);
    await sleep(holdMs);
    const up = await this.touch('touchEnd');
    await sleep(500);
    return this.page.evaluate(`measure(${down + 250}, ${up - 50})`);
  }
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4)
    if (Math.abs(a[i] - b[i]) > 2 || Math.abs(a[i + 1] - b[i + 1]) > 2 || Math.abs(a[i + 2] - b[i + 2]) > 2) n += 1;
  return n;
}

function brightPixels(rgba) {
  let n = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i + 1] > 160) n += 1;
  return n;
}

async function openPage(page, url) {
  await page.goto(url);
  await page.waitFor('window.zindleFirstPictureAt', 15000);
  await page.waitFor('document.getElementById("start") && /^Tap to play/.test(document.getElementById("start").textContent)');
}

async function main() {
  const [site, titleRaw, shots] = process.argv.slice(2);
  const title = fs.readFileSync(titleRaw);
  const grid = fs.readFileSync(path.join(path.dirname(titleRaw), 'grid.rgba'));
  const server = await serve(path.resolve(site));
  const browser = new Browser(['--autoplay-policy=user-gesture-required']);
  const page = await browser.newPage();
  const player = new Player(page);
  try {
    // A phone's viewport: the screen fills its width.
    await page.emulatePhone();
    await openPage(page, server.url + 'index.html');

    const firstPicture = await page.evaluate('window.zindleFirstPictureAt');
    const bytes = await page.evaluate(`performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
                                         .reduce((sum, e) => sum + e.decodedBodySize, 0)`);
    console.log(`figure: page download ${bytes} bytes before compression; first picture ${firstPicture.toFixed(0)} ms after navigation start (a browser just started)`);
    check(bytes > 0 && bytes <= kMaxDownloadBytes, `the page downloads at most ${kMaxDownloadBytes} bytes`);

    const box = await player.box();
    check(Math.abs(box.width - 360) < 0.5 && Math.abs(box.height - 540) < 0.5, `the screen fills the viewport's width at 2 : 3 (${box.width} x ${box.height})`);
    await page.evaluate(kPageTools);
    const first = await page.evaluate('picture()');
    const off = differingPixels(first, title);
    check(off <= 0.001 * kWidth * kHeight, `the first picture is the title over the grid as the native build draws it (${off} pixels differ)`);
    check(Buffer.from(first).equals(title), 'the first picture is byte for byte the native one');

    // The veil's label lies below the title art (its lowest row is 287 of
    // 480) at every viewport: a phone upright and sideways, a laptop.
    for (const [width, height] of [[390, 844], [844, 390], [1280, 800]]) {
      await page.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: 1, mobile: width < 1000});
      const at = await page.evaluate(`(() => {
        const s = document.getElementById('screen').getBoundingClientRect();
        const l = document.getElementById('label').getBoundingClientRect();
        return {titleBottom: s.top + s.height * 287 / 480, labelTop: l.top, labelBottom: l.bottom, screenBottom: s.bottom};
      })()`);
      if (shots) fs.writeFileSync(path.join(shots, `veil-${width}x${height}.png`), await page.screenshot());
      check(at.labelTop >= at.titleBottom && at.labelBottom <= at.screenBottom,
            `at ${width} x ${height} the label (${at.labelTop.toFixed(0)} to ${at.labelBottom.toFixed(0)}) lies below the title (down to ${at.titleBottom.toFixed(0)}) on the screen`);
    }
    await page.send('Emulation.setDeviceMetricsOverride', {width: 360, height: 640, deviceScaleFactor: 2, mobile: true});
    // The first run's hint lies where the veil's label is: it waits for the veil to go.
    const hintUnderVeil = await page.evaluate('getComputedStyle(document.getElementById("hint")).display');
    check(hintUnderVeil === 'none', `the veil's label shows alone, the hint waiting for the tap (${hintUnderVeil})`);

    // The start tap: on the veil, not the instrument.
    await player.tap(160, 240);
    check(await page.evaluate('!document.getElementById("start")'), 'the start tap takes the veil away');
    const hinted = await page.evaluate('!document.getElementById("hint").hidden');
    if (shots) fs.writeFileSync(path.join(shots, 'hint-360x640.png'), await page.screenshot());
    check(hinted, 'a first run shows the hint over the picture once the veil is away');
    await page.waitFor('Module.sound.context.state == "running"', 5000).catch(() => {});
    const context = await page.evaluate(`({state: Module.sound.context.state, rate: Module.sound.context.sampleRate,
                                            base: Module.sound.context.baseLatency, output: Module.sound.context.outputLatency,
                                            worklet: Module.sound.node instanceof AudioWorkletNode})`);
    check(context.state === 'running' && context.rate === 44100 && context.worklet,
          `Web Audio runs at 44100 Hz through the worklet (${context.state}, ${context.rate}, worklet ${context.worklet})`);

    // Press, glide, lift; a second finger meanwhile plays nothing.
    await sleep(300);
    const down = await player.touch('touchStart', 160, 120);
    check(await page.evaluate('document.getElementById("hint").hidden'), 'the first touch takes the hint away');
    await sleep(100);
    await player.fingers('touchStart', [[160, 120, 1], [60, 420, 2]]);
    await player.fingers('touchMove', [[160, 120, 1], [60, 440, 2]]);
    await player.fingers('touchMove', [[160, 120, 1]]);  // the protocol lifts a finger left out
    await sleep(600);
    const glide = await player.touch('touchMove', 160, 240);
    await sleep(300);
    const shot = await page.evaluate('picture()');
    if (shots) fs.writeFileSync(path.join(shots, 'trace.png'), await page.screenshot());
    await sleep(400);
    const up = await player.touch('touchEnd');
    await sleep(800);
    const high = await page.evaluate(`measure(${down + 250}, ${glide - 50})`);
    const fingers = await page.evaluate('fingersSeen.size');
    const low = await page.evaluate(`measure(${glide + 250}, ${up - 50})`);
    const tail = await page.evaluate(`measure(${up + 300}, ${up + 800})`);
    const p120 = expectedPitch(120, 0, 0.5), p240 = expectedPitch(240, 0, 0.5);
    check(fingers === 2 && Math.abs(high.pitch - p120) < 0.015 * p120 && high.rms > 1000,
          `pressed at height 120 the sound is at ${p120.toFixed(1)} Hz, a second finger changing nothing (${high.pitch.toFixed(1)} Hz, rms ${high.rms.toFixed(0)}, ${fingers} fingers)`);
    check(Math.abs(low.pitch - p240) < 0.015 * p240 && low.rms > 1000,
          `glided to height 240 it is at ${p240.toFixed(1)} Hz (${low.pitch.toFixed(1)} Hz, rms ${low.rms.toFixed(0)})`);
    check(tail.frames > 0 && tail.peak === 0, `after the lift the sound dies away (peak ${tail.peak} over ${tail.frames} frames)`);
    const stamped = await page.evaluate('Module.sound.applied');
    check(stamped && stamped.batch > 0 && stamped.frame > 0 && stamped.frame % 512 === 0,
          `the worklet names the frame each batch of writes sounds from, a 512-frame buffer's first (${JSON.stringify(stamped)})`);
    const silence = await page.evaluate('picture()');
    const trace = brightPixels(shot), quiet = brightPixels(silence);
    check(trace > 300 && quiet === 0, `the trace is on screen while it sounds (${trace} bright pixels, ${quiet} in silence)`);
    check(Buffer.from(silence).equals(grid), 'in silence the picture is byte for byte the native grid');

    // A corner tap opens the overlay; dragging the stable thumb to the end of
    // its track widens the pitch spread; a corner tap closes it again.
    const closed = await page.evaluate('picture()');
    await player.tap(300, 10);
    await sleep(100);
    const overlay = await page.evaluate('picture()');
    check(differingPixels(closed, overlay) > 0.05 * kWidth * kHeight, 'a corner tap opens the overlay');
    await player.drag(160, 186, 260, 186);
    await sleep(100);
    const moved = await page.evaluate('picture()');
    check(differingPixels(overlay, moved) > 50, 'the dragged thumb moves');
    await player.tap(300, 10);
    await sleep(100);
    const wide = await player.note(160, 120);
    const p120wide = expectedPitch(120, 0, 1.0);
    check(Math.abs(wide.pitch - p120wide) < 0.015 * p120wide,
          `after the drag height 120 sounds at ${p120wide.toFixed(1)} Hz (${wide.pitch.toFixed(1)} Hz)`);

    // Hidden, the page resigns: the sound stops and the settings are stored.
    await page.evaluate(`Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
                         document.dispatchEvent(new Event('visibilitychange')); 1`);
    await page.waitFor('Module.sound.context.state == "suspended"', 3000).catch(() => {});
    check(await page.evaluate('Module.sound.context.state') === 'suspended', 'hiding the page suspends the sound');
    const stored = await page.evaluate(`atob(localStorage.getItem('zindle/data') || '').length`);
    check(stored === 116, `hiding the page stores the 116-byte settings file (${stored} bytes)`);
    await page.evaluate(`delete document.hidden; document.dispatchEvent(new Event('visibilitychange')); 1`);

    // A last change, to be kept by the page's unloading alone: the stable
    // thumb back to three quarters of its track.
    await player.tap(300, 10);
    await sleep(100);
    await player.drag(258, 186, 210, 186);
    await sleep(100);
    const before = await page.evaluate('picture()');
    await player.tap(300, 10);

    const latencies = await page.evaluate('Module.soundLatencies');
    latencies.sort((a, b) => a - b);
    console.log(`figure: touch to the worklet's first sounding quantum ${latencies.map((l) => l.toFixed(1)).join(', ')} ms` +
                ` (median ${latencies[latencies.length >> 1].toFixed(1)}); normal latency;` +
                ` context base latency ${(1000 * context.base).toFixed(1)} ms, output latency ${(1000 * (context.output || 0)).toFixed(1)} ms`);

    // Reloaded (the page unloads: terminate), the voice and the overlay come back as left.
    await openPage(page, server.url + 'index.html');
    const firstAgain = await page.evaluate('window.zindleFirstPictureAt');
    player.screenBox = null;
    await page.evaluate(kPageTools);
    await player.tap(160, 240);
    await page.waitFor('Module.sound.context.state == "running"', 5000).catch(() => {});
    await sleep(300);
    const again = await player.note(160, 120);
    const p120kept = expectedPitch(120, 0, 0.75);
    check(Math.abs(again.pitch - p120kept) < 0.015 * p120kept,
          `after a reload height 120 sounds at ${p120kept.toFixed(1)} Hz, as last set (${again.pitch.toFixed(1)} Hz)`);
    await player.tap(300, 10);
    await sleep(100);
    const after = await page.evaluate('picture()');
    const changed = differingPixels(before, after);
    check(changed === 0, `after a reload the overlay shows the thumb where it was left (${changed} pixels differ)`);
    console.log(`figure: first picture after the reload (the browser's GPU process already running) ${firstAgain.toFixed(0)} ms`);

    // The mouse plays as a finger does.
    await player.tap(300, 10);
    await sleep(100);
    const pressed = await player.mouse('mousePressed', 160, 240);
    await player.mouse('mouseMoved', 160, 240);
    await sleep(700);
    const released = await player.mouse('mouseReleased', 160, 240);
    await sleep(500);
    const mouse = await page.evaluate(`measure(${pressed + 250}, ${released - 50})`);
    const p240wide = expectedPitch(240, 0, 0.75);
    check(Math.abs(mouse.pitch - p240wide) < 0.015 * p240wide && mouse.rms > 1000,
          `the mouse pressed at height 240 sounds at ${p240wide.toFixed(1)} Hz (${mouse.pitch.toFixed(1)} Hz)`);

    // The computer keyboard: H plays A4, kept from the browser; Ctrl+G shows
    // the guides, Ctrl+L snaps and the title says so; the page keeps both.
    await page.evaluate(`window.keptFromBrowser = [];
                         window.addEventListener('keydown', (e) => keptFromBrowser.push(e.defaultPrevented)); 1`);
    const key = (type, code, text, modifiers = 0) =>
      page.send('Input.dispatchKeyEvent', {type, code, key: text, modifiers, windowsVirtualKeyCode: text.toUpperCase().charCodeAt(0)});
    const keyDown = await page.evaluate('performance.now()');
    await key('rawKeyDown', 'KeyH', 'h');
    await sleep(700);
    const keyUp = await page.evaluate('performance.now()');
    await key('keyUp', 'KeyH', 'h');
    await sleep(500);
    const typed = await page.evaluate(`measure(${keyDown + 250}, ${keyUp - 50})`);
    check(Math.abs(typed.pitch - 440) < 0.015 * 440 && typed.rms > 1000,
          `the key H plays A4, 440 Hz (${typed.pitch.toFixed(2)} Hz)`);
    const plain = await page.evaluate('picture()');
    await key('rawKeyDown', 'KeyG', 'g', 2);
    await key('keyUp', 'KeyG', 'g', 2);
    await key('rawKeyDown', 'KeyL', 'l', 2);
    await key('keyUp', 'KeyL', 'l', 2);
    await sleep(200);
    const guided = await page.evaluate('picture()');
    const kept = await page.evaluate('keptFromBrowser');
    check(kept.length === 3 && kept.every((k) => k), `the keys are kept from the browser (${kept})`);
    check(differingPixels(plain, guided) > 1000, 'Ctrl+G shows the note guides');
    check(await page.evaluate('document.title') === 'Zindle — chromatic', `Ctrl+L snaps, and the title says so (${await page.evaluate('document.title')})`);
    const playing = await page.evaluate(`atob(localStorage.getItem('zindle-state/playing') || '')`);
    check(playing === 'guides on\nsnap on\nscale chromatic\n', `the page keeps the aids in its storage (${JSON.stringify(playing)})`);
    // The address sets them, as a phone has no keys.
    await openPage(page, server.url + 'index.html?guides=0&snap=major:D');
    check(await page.evaluate('document.title') === 'Zindle — D major', `?snap=major:D snaps to D major (${await page.evaluate('document.title')})`);
    player.screenBox = null;
    await player.tap(160, 240);  // the veil away, so that a tap below reaches the page
    // The voices: ] steps (keeping the changed voice in the page's storage
    // first), the title names the voice before the scale, and the line under
    // the picture names it and steps on a tap.
    const press = async (k, code) => {
      for (const type of ['keyDown', 'keyUp'])
        await page.send('Input.dispatchKeyEvent', {type, key: k, code, windowsVirtualKeyCode: k.charCodeAt(0)});
      await sleep(100);
    };
    await press(']', 'BracketRight');
    const keptVoice = await page.evaluate(`atob(localStorage.getItem('zindle-voices/voice 1') || '').length`);
    check(keptVoice === 116, `] keeps the changed voice in the page's storage first (${keptVoice} bytes)`);
    const firstTitle = await page.evaluate('document.title');
    check(firstTitle === 'Zindle — default — D major', `] steps to the first factory voice, and the title says so (${firstTitle})`);
    await press(']', 'BracketRight');
    const line = await page.evaluate(`document.getElementById('voice').textContent`);
    const said = await page.evaluate(`(() => { const s = document.getElementById('said'); return s.hidden ? '' : s.textContent; })()`);
    check(said === 'buzz', `] names the voice over the picture (${said})`);
    check(await page.evaluate('document.getElementById("hint").hidden'), 'a later run shows no hint');
    check(await page.evaluate('document.title') === 'Zindle — buzz — D major' && line === 'buzz',
          `] again steps to buzz, named by the line under the picture (${line})`);
    const lineBox = await page.evaluate(`(() => { const l = document.getElementById('voice').getBoundingClientRect(),
      s = document.getElementById('screen').getBoundingClientRect();
      return {x: l.left + l.width / 2, y: l.top + l.height / 2, below: l.top >= s.bottom - 0.5, height: l.height}; })()`);
    check(lineBox.below && lineBox.height > 0, 'on a touch screen the line lies under the picture, outside it');
    for (const type of ['touchStart', 'touchEnd'])
      await page.send('Input.dispatchTouchEvent', {type, touchPoints: type === 'touchStart' ? [{x: lineBox.x, y: lineBox.y}] : []});
    await sleep(300);
    const tapped = await page.evaluate('document.title');
    check(tapped === 'Zindle — robot — D major', `a tap on the line steps to the next voice (${tapped})`);

    // ?latency=low: the worklet renders in 128-frame buffers, so writes
    // sound from frames between those that start 512-frame ones.
    await openPage(page, server.url + 'index.html?latency=low');
    player.screenBox = null;
    await page.evaluate(kPageTools);
    await player.tap(160, 240);
    await page.waitFor('Module.sound.node && Module.sound.context.state == "running"', 5000).catch(() => {});
    await page.evaluate(`window.stamps = [];
                         setInterval(() => { const a = Module.sound.applied; if (a) stamps.push(a.frame); }, 5); 1`);
    const short = await player.note(160, 120, 400);
    for (let k = 0; k < 7; ++k) await player.tap(160, 200);
    await sleep(100);
    const stamps = await page.evaluate('stamps');
    check(short.rms > 1000, `with ?latency=low a note sounds (rms ${short.rms.toFixed(0)})`);
    check(stamps.length > 0 && stamps.every((f) => f % 128 === 0) && stamps.some((f) => f % 512 !== 0),
          `with ?latency=low writes sound from 128-frame buffers' first frames (${[...new Set(stamps)].slice(0, 8).join(' ')} ...)`);

    // Damaged storage: the page still starts, with the defaults stored afresh.
    await page.evaluate(`localStorage.setItem('zindle/data', '%not base64%'); 1`);
    await openPage(page, server.url + 'index.html');
    const fresh = await page.evaluate(`atob(localStorage.getItem('zindle/data')).length`);
    check(fresh === 116, `a damaged stored file is left out and the defaults stored in its place (${fresh} bytes)`);
  } finally {
    if (failures || process.env.ZINDLE_WEB_VERBOSE) console.log(page.console.join('\n'));
    await browser.close();
    server.close();
  }
  return failures ? 1 : 0;
}

main().then((status) => process.exit(status), (error) => {
  console.log(`FAIL ${error.stack}`);
  process.exit(1);
});
