// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tests/web/controls-test.js SITE_DIR
// The controls under the picture, played by DevTools touch events on a
// phone's viewport: each is a button (or a list) with a name, at least 44 CSS
// pixels each way, inside the viewport and below the picture; each changes
// what its key changes (the guides drawn, a touch snapped to the scale's
// note, the voice named, the voice kept); the latency setting is kept and
// put in the address at the next load; the voices go out to a file and come
// back from one, a damaged file importing nothing with one line said; a
// sound the phone interrupted resumes at the next tap.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {Browser, serve} = require('../../tools/web/browser.js');
const {check, sleep, load, tapAt, rect, tap, finish, run} = require('./driver.js');

const picture = (page) => page.evaluate(`Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 480).data)`);
const pressed = (page, id) => page.evaluate(`document.getElementById('${id}').getAttribute('aria-pressed')`);

function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n += 1;
  return n;
}

// Each control: a real button or list, named, a touch target inside the
// viewport and below the picture.
async function layout(page) {
  const controls = await page.evaluate(`Array.from(document.querySelectorAll('#controls button, #controls select')).map((e) => {
    const r = e.getBoundingClientRect();
    return {id: e.id, tag: e.tagName, name: e.getAttribute('aria-label') || e.textContent.trim(),
            left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
  })`);
  const screen = await rect(page, 'screen');
  const viewport = await page.evaluate('({width: innerWidth, height: innerHeight})');
  const wrong = controls.filter((c) => !c.name || c.width < 44 || c.height < 44 || c.top < screen.bottom - 0.5 ||
                                       c.left < 0 || c.right > viewport.width || c.bottom > viewport.height);
  check(controls.length >= 10 && wrong.length === 0,
        `the ${controls.length} controls are named buttons and lists of 44 px or more, below the picture and on screen (wrong: ${JSON.stringify(wrong)})`);
}

// The pitch of a held touch at height y, from what is handed to Web Audio.
async function pitchAt(page, y) {
  const s = await rect(page, 'screen');
  const at = {x: s.left + s.width / 2, y: s.top + y * s.height / 480};
  await page.evaluate('window.heard = []; Module.soundTap = (f) => { for (let i = 0; i < f.length; i += 2) heard.push(f[i]); }; 1');
  await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [at]});
  await sleep(400);
  await page.evaluate('heard.length = 0; 1');
  await sleep(500);
  const pitch = await page.evaluate(`(() => { let c = 0; for (let i = 1; i < heard.length; ++i) if (heard[i - 1] < 0 && heard[i] >= 0) c += 1;
                                              return c * 44100 / heard.length; })()`);
  await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await sleep(400);
  return pitch;
}

// The MIDI note nearest a pitch, and how far from it in cents.
function nearestNote(hz) {
  const note = 69 + 12 * Math.log2(hz / 440);
  return {note: Math.round(note), cents: 100 * Math.abs(note - Math.round(note))};
}

async function aids(page) {
  const plain = await picture(page);
  await tap(page, 'guides');
  const guided = await picture(page);
  const kept = await page.evaluate(`atob(localStorage.getItem('zindle-state/playing') || '')`);
  const drawn = differing(plain, guided), shown = await pressed(page, 'guides');
  check(drawn > 1000 && shown === 'true' && /guides on/.test(kept),
        `the guides button draws the guides (${drawn} pixels), shows itself pressed (${shown}) and keeps the aids as Ctrl+G does (${JSON.stringify(kept)})`);
  await tap(page, 'guides');
  check(differing(plain, await picture(page)) === 0, 'pressed again it takes them away, the picture as it was');

  // Height 145 sounds at 446.3 Hz, a quarter of a semitone above A4:
  // snapped to D major, it is A4 exactly.
  const free = nearestNote(await pitchAt(page, 145));
  await page.evaluate(`const s = document.getElementById('scale'); s.value = 'major:D'; s.dispatchEvent(new Event('change')); 1`);
  await tap(page, 'snap');
  const title = await page.evaluate('document.title');
  const snapped = nearestNote(await pitchAt(page, 145));
  check(free.cents > 12 && snapped.note === 69 && snapped.cents < 8 && title === 'Zindle — default — D major' && await pressed(page, 'snap') === 'true',
        `the snap button and the scale list snap a touch to D major's A4 (${JSON.stringify({free, snapped, title})})`);
  await tap(page, 'snap');

  // The even axis: four octaves below the top's pitch, so height 145 sounds
  // lower than on the linear one, and the aids keep the axis as Ctrl+E does.
  await tap(page, 'axis');
  const even = await pitchAt(page, 145), axisKept = await page.evaluate(`atob(localStorage.getItem('zindle-state/playing') || '')`);
  const evenShown = await pressed(page, 'axis');
  await tap(page, 'axis');
  const linear = await pitchAt(page, 145);
  check(even < 0.8 * linear && evenShown === 'true' && /axis even/.test(axisKept) && await pressed(page, 'axis') === 'false',
        `the axis button plays on the even axis and back, as Ctrl+E does (${JSON.stringify({even, linear, evenShown, axisKept})})`);

  // A tuning from the file chooser, as --tuning: snapped, height 145 plays
  // a note of 19 equal steps from C4 (degree 0 of the default mapping:
  // within 8 cents, what the measure allows, where D major's A4 is 16 off); a
  // damaged file is told in one line and changes nothing; pressed again,
  // the tuning goes.
  const chooseTuning = async (file) => {
    await page.evaluate(`HTMLInputElement.prototype.click = function() {}; 1`);  // no chooser: DevTools sets the files
    await tap(page, 'tuning');
    const {root} = await page.send('DOM.getDocument');
    const {nodeId} = await page.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#tuning-files'});
    await page.send('DOM.setFileInputFiles', {nodeId, files: [file]});
    await sleep(300);
    return page.evaluate(`document.getElementById('status').textContent`);
  };
  const damaged = path.join(os.tmpdir(), `zindle-damaged-${process.pid}.scl`);
  fs.writeFileSync(damaged, '! damaged\nthree steps\n3\n100.0\n');
  const refused = await chooseTuning(damaged);
  fs.unlinkSync(damaged);
  const refusedShown = await pressed(page, 'tuning');
  await tap(page, 'snap');
  const tuned = await chooseTuning(path.join(__dirname, '../tunings/equal-19.scl'));
  const steps = 19 * Math.log2((await pitchAt(page, 145)) / 261.6255653005986);
  const tunedShown = await pressed(page, 'tuning');
  await tap(page, 'tuning');
  const untuned = nearestNote(await pitchAt(page, 145));
  await tap(page, 'snap');
  check(/^the tuning file: /.test(refused) && refusedShown === 'false' && /equal-19/.test(tuned) && tunedShown === 'true' &&
          Math.abs(steps - Math.round(steps)) < 8 * 19 / 1200 && await pressed(page, 'tuning') === 'false' && untuned.note === 69 && untuned.cents < 8,
        `the tuning button tunes to a chosen .scl as --tuning does and, pressed again, back (${JSON.stringify({refused, tuned, steps, untuned})})`);
}

// The voice changed on the overlay (the stable thumb dragged), kept, then
// stepped through.
async function voices(page) {
  const s = await rect(page, 'screen');
  const point = (x, y) => ({x: s.left + x * s.width / 320, y: s.top + y * s.height / 480});
  await tapAt(page, point(300, 10).x, point(300, 10).y);
  await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point(160, 186)]});
  for (let k = 1; k <= 5; ++k) await page.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [point(160 + 20 * k, 186)]});
  await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await tapAt(page, point(300, 10).x, point(300, 10).y);
  const before = await page.evaluate(`Object.keys(localStorage).filter((k) => k.startsWith('zindle-voices/')).length`);
  await tap(page, 'keep');
  const after = await page.evaluate(`Object.keys(localStorage).filter((k) => k.startsWith('zindle-voices/')).length`);
  check(after === before + 1, `the keep button keeps the changed voice in the page's storage as Ctrl+S does (${before} voices, then ${after})`);

  const name = () => page.evaluate(`document.getElementById('voice').textContent`);
  await tap(page, 'voice');
  const first = await name();
  await tap(page, 'voice');
  const second = await name();
  await tap(page, 'previous');
  const back = await name();
  const label = await page.evaluate(`document.getElementById('voice').getAttribute('aria-label')`);
  check(first === 'default' && second === 'buzz' && back === 'default' && label === 'next voice, now default',
        `the voice buttons step as ] and [ do, the voice named to the eye and the ear (${first}, ${second}, ${back}; ${label})`);
}

// Export, then a damaged file and the exported one imported into a page
// whose storage was cleared.
async function voiceFiles(page, url, folder) {
  await page.evaluate(`window.downloads = [];
    HTMLAnchorElement.prototype.click = function() { downloads.push(fetch(this.href).then((r) => r.text()).then((text) => ({name: this.download, text}))); }; 1`);
  await tap(page, 'export');
  const [exported] = await page.evaluate('Promise.all(downloads)');
  const stored = await page.evaluate(`Object.keys(localStorage).filter((k) => k.startsWith('zindle-voices/')).sort()`);
  const file = JSON.parse(exported.text);
  check(exported.name === 'zindle-voices.json' && Object.keys(file.voices).length === stored.length && stored.length > 0,
        `the export button downloads every kept voice in one file (${exported.name}: ${Object.keys(file.voices)})`);
  await page.evaluate('localStorage.clear(); 1');
  await load(page, url);
  await tap(page, 'start');
  const importFile = async (name, text) => {
    fs.writeFileSync(path.join(folder, name), text);
    const {root} = await page.send('DOM.getDocument');
    const {nodeId} = await page.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#import-file'});
    await page.send('DOM.setFileInputFiles', {nodeId, files: [path.join(folder, name)]});
    await sleep(300);
    return page.evaluate(`[document.getElementById('status').textContent,
                           Object.keys(localStorage).filter((k) => k.startsWith('zindle-voices/')).sort()]`);
  };
  const damaged = JSON.parse(exported.text);
  damaged.voices[Object.keys(damaged.voices)[0]] = 'AAAA';
  const [refused, none] = await importFile('damaged.json', JSON.stringify(damaged));
  check(/damaged/.test(refused) && none.length === 0, `a damaged voices file imports nothing and says so (${refused})`);
  const [said, back] = await importFile('voices.json', exported.text);
  check(JSON.stringify(back) === JSON.stringify(stored) && /imported/.test(said), `imported, the file gives the voices back (${said})`);
}

async function latency(page, url) {
  await tap(page, 'latency');
  const address = await page.evaluate('location.search');
  await load(page, url);
  const again = await page.evaluate('location.search');
  check(/latency=low/.test(address) && /latency=low/.test(again) && await pressed(page, 'latency') === 'true',
        `the latency button keeps the low setting and the next load asks for it (${again})`);
  await tap(page, 'start');
  await tap(page, 'latency');
  check(await page.evaluate(`localStorage.getItem('zindle-page/latency')`) === 'normal', 'pressed again it goes back to normal');
}

async function interrupted(page) {
  await page.evaluate(`window.resumed = 0; const c = Module.sound.context;
    Object.defineProperty(c, 'state', {configurable: true, get: () => 'interrupted'});
    c.resume = () => { resumed += 1; return Promise.resolve(); }; 1`);
  await tapAt(page, 180, 300);
  check(await page.evaluate('resumed') === 1, 'a sound the phone interrupted resumes at the next tap');
}

async function main() {
  const [site] = process.argv.slice(2);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zindle-controls-'));
  const server = await serve(path.resolve(site));
  const browser = new Browser(['--autoplay-policy=user-gesture-required']);
  const page = await browser.newPage();
  try {
    await page.emulatePhone();
    const url = server.url + 'index.html';
    await load(page, url);
    await layout(page);
    await tap(page, 'start');
    await page.waitFor('Module.sound.context.state == "running"', 5000).catch(() => {});
    await aids(page);
    await voices(page);
    await voiceFiles(page, url, folder);
    await latency(page, url);
    await interrupted(page);
  } finally {
    await finish(page, browser, server, folder);
  }
}

run(main);
