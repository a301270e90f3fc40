// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tests/web/share-test.js SITE_DIR ZINDLE
// Record and share: a take played with DevTools touch events on the page
// (the record button, a press, a glide, a lift, the button again) is the
// script of --record-script starting with its voice; its sound rendered by
// ZINDLE --headless is the reference, and is what the worklet played while
// the take was made, sample for sample from the first sounding one. Saved, it downloads as that .txt and
// that .wav; shared, its link, rendered by ZINDLE --take-link and opened in
// a fresh browser profile (the take shown ready, played after the tap),
// gives the same bytes. With no take, share makes a link of the voice,
// which a fresh profile loads at the start tap. A damaged, newer or too long
// link is told in one line, the page playing on. Prints how long a 30 s
// glide's link is.
'use strict';

const {execFileSync, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {Browser, serve} = require('../../tools/web/browser.js');
const {check, sleep, load, tap, finish, run} = require('./driver.js');

async function newPage(browser) {
  const page = await browser.newPage();
  await page.emulatePhone();
  return page;
}

// The downloads the page starts, caught: [{name, bytes (base64)}].
const kCatchDownloads = `window.downloads = [];
  HTMLAnchorElement.prototype.click = function() {
    downloads.push(fetch(this.href).then((r) => r.arrayBuffer()).then((b) => {
      const bytes = new Uint8Array(b);
      let text = '';
      for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
      return {name: this.download, bytes: btoa(text)};
    }));
  }; 1`;

// Press, glide down, lift, on the picture (in its points).
async function perform(page) {
  const s = await page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect(); return {left: r.left, top: r.top, width: r.width}; })()`);
  const at = (x, y) => ({x: s.left + x * s.width / 320, y: s.top + y * s.width / 320});
  await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [at(160, 120)]});
  await sleep(300);
  for (let k = 1; k <= 10; ++k) {
    await page.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [at(160 + 3 * k, 120 + 12 * k)]});
    await sleep(30);
  }
  await sleep(300);
  await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await sleep(400);
}

// The worklet's quanta, each with the frame it begins at, while a take is made.
const kTapQuanta = 'window.tapped = []; Module.soundTap = (frames, at) => tapped.push({at, frames: Array.from(frames)}); 1';

// Whether the quanta, one after another, hold the sound of `wav` from its
// first sounding frame to its end, from their own first sounding frame; and
// what was compared.
function playedAsRendered(tapped, wav) {
  const unbroken = tapped.length > 0 && tapped.every((q, i) => i === 0 || q.at === tapped[i - 1].at + q.frames.length / 2);
  const played = Int16Array.from(tapped.flatMap((q) => q.frames));
  const data = wav.indexOf('data') + 8;
  const rendered = new Int16Array(Uint8Array.from(wav.subarray(data)).buffer);
  const firstFrame = (values) => values.findIndex((v) => v !== 0) >> 1;
  const p = firstFrame(played), r = firstFrame(rendered);
  const span = rendered.length - 2 * r;
  const same = unbroken && p >= 0 && r >= 0 && played.length - 2 * p >= span &&
               played.subarray(2 * p, 2 * p + span).every((v, i) => v === rendered[2 * r + i]);
  return {same, what: `${span / 2} frames from the worklet's frame ${tapped.length ? tapped[0].at + p : '-'} and the render's ${r}${unbroken ? '' : ', the quanta broken'}`};
}

function render(zindle, folder, name, args) {
  const docs = fs.mkdtempSync(path.join(folder, 'docs-'));
  const out = path.join(folder, name);
  const r = spawnSync(zindle, [...args, '--record', out, '--documents', docs], {cwd: folder, encoding: 'utf8'});
  return {status: r.status, said: (r.stderr || '').trim(), wav: r.status === 0 ? fs.readFileSync(out) : null};
}

// A 30 s glide as the page writes it: a move every 16 ms (touch events come
// with the frames), up and down the screen.
function glideTake(seconds) {
  const lines = ['# A take: replay it with zindle --headless TAKE --record OUT.wav', 'at 0 voice ' + '00'.repeat(116), 'at 1000.000001 down 160 240'];
  for (let t = 16; t < seconds * 1000; t += 16) {
    const y = 240 + 200 * Math.sin(t / 1500);
    lines.push(`at ${(1000 + t).toFixed(6)} move ${(160 + 40 * Math.sin(t / 700)).toFixed(4)} ${y.toFixed(4)}`);
  }
  lines.push(`at ${(1000 + seconds * 1000).toFixed(6)} up 160 240`, `end ${(2000 + seconds * 1000).toFixed(6)}`);
  return lines.join('\n') + '\n';
}

async function main() {
  const [site, built] = process.argv.slice(2);
  const zindle = path.resolve(built);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zindle-share-'));
  const server = await serve(path.resolve(site));
  let browser = new Browser(['--autoplay-policy=user-gesture-required']);
  let page = await newPage(browser);
  try {
    const url = server.url + 'index.html';
    await load(page, url);
    await tap(page, 'start');
    await page.evaluate(kCatchDownloads);
    await page.evaluate('navigator.share = undefined; navigator.clipboard.writeText = () => Promise.resolve(); 1');
    const voiceOf = (p) => p.evaluate('(() => { const at = Module._zindleVoice(); return Array.from(Module.HEAPU8.slice(at, at + 116)); })()');
    const voice = await voiceOf(page);
    await tap(page, 'share');
    const voiceLink = await page.waitFor('window.zindleSharedLink', 5000);
    await page.evaluate('window.zindleSharedLink = undefined; 1');
    await page.evaluate(kTapQuanta);
    await tap(page, 'record');
    await sleep(200);
    await perform(page);
    await tap(page, 'record');
    const take = await page.waitFor('window.zindleTake', 5000);
    await sleep(500);
    const tapped = await page.evaluate('Module.soundTap = undefined; tapped');
    const lines = take.split('\n');
    check(/^# A take/.test(lines[0]) && /^at 0 voice [0-9a-f]{232}$/.test(lines[1]) && /^at [0-9.]+ down 160 120$/m.test(take) &&
          (take.match(/ move /g) || []).length === 10 && / up /.test(take) && /^end [0-9.]+\n$/m.test(lines.slice(-2).join('\n')),
          `the record button writes the take: its voice at 0, the press, ten moves, the lift, the end (${lines.length} lines)`);
    fs.writeFileSync(path.join(folder, "take.txt"), take);
    if (process.env.ZINDLE_WEB_VERBOSE) console.log(take);
    const native = render(zindle, folder, 'native.wav', ['--headless', 'take.txt']);
    check(native.status === 0 && native.wav.length > 100000, `ZINDLE --headless renders the take (status ${native.status} ${native.said})`);
    const heard = native.wav ? playedAsRendered(tapped, native.wav) : {same: false, what: 'no render'};
    check(heard.same, `the take's native render is what the worklet played (${heard.what})`);

    await tap(page, 'save');
    await page.waitFor('downloads.length == 2', 20000);
    const saved = await page.evaluate('Promise.all(downloads)');
    const file = (name) => Buffer.from((saved.find((d) => d.name === name) || {bytes: ''}).bytes, 'base64');
    check(file('zindle-take.txt').toString() === take, 'save downloads the take as zindle-take.txt');
    check(native.wav && file('zindle-take.wav').equals(native.wav), 'and its sound as zindle-take.wav, byte for byte the native render');

    await tap(page, 'share');
    const link = await page.waitFor('window.zindleSharedLink', 5000);
    check(link.startsWith(url + '#take=1.'), `share makes a link to the page with the take after #take=1. (${link.length} characters)`);
    const fromLink = render(zindle, folder, 'link.wav', ['--take-link', link]);
    check(fromLink.status === 0 && native.wav && fromLink.wav.equals(native.wav), `ZINDLE --take-link renders the link byte for byte as the take (${fromLink.said})`);
    const glide = glideTake(30);
    const glideLink = await page.evaluate(`zindleTakeLink(${JSON.stringify(glide)})`);
    console.log(`figure: a 30 s glide take (${glide.length} bytes, a move every 16 ms) shares as a link of ${glideLink.length} characters`);
    await browser.close();

    // A fresh profile: nothing of the first one's storage or cache.
    browser = new Browser(['--autoplay-policy=user-gesture-required']);
    page = await newPage(browser);
    await load(page, link);
    const ready = await page.waitFor(`/shared take/.test(document.getElementById('label').textContent) && document.getElementById('label').textContent`);
    await tap(page, 'start');
    const played = await page.waitFor('window.zindleTakePlayed && Array.from(window.zindleTakePlayed)', 20000).catch(() => null);
    check(native.wav && played && Buffer.from(played).equals(native.wav),
          `opened in a fresh profile the link shows the take ready (${ready}) and plays, after the tap, the native render's bytes`);

    await load(page, 'about:blank').catch(() => {});
    await load(page, voiceLink);
    const voiceReady = await page.evaluate(`document.getElementById('label').textContent`);
    await page.evaluate('Module.ccall("zindleLoadVoice", null, ["array", "number"], [new Array(116).fill(0), 116]); 1');
    const zeroed = await voiceOf(page);
    await tap(page, 'start');
    const loaded = await voiceOf(page);
    check(voiceLink.startsWith(url + '#voice=1.') && /shared voice/.test(voiceReady) && zeroed.some((b, i) => b !== voice[i]) &&
          JSON.stringify(loaded) === JSON.stringify(voice),
          `with no take share makes a link of the voice (${voiceLink.length} characters), which a fresh profile loads at the tap`);

    for (const [what, bad, said] of [
      ['damaged voice', voiceLink.slice(0, voiceLink.length - 4), /voice link is damaged/],
      ['damaged', link.slice(0, link.length - 20), /damaged/],
      ['newer', link.replace('#take=1.', '#take=2.'), /version 2/],
      ['too long', link + 'A'.repeat(70000), /too long/],
    ]) {
      await load(page, 'about:blank').catch(() => {});
      await page.goto(server.url + 'index.html?' + what.length + bad.slice(bad.indexOf('#')));
      const label = await page.waitFor(`document.getElementById('status').textContent`, 15000).catch(() => '');
      await page.waitFor('/^Tap to play/.test(document.getElementById("label").textContent)', 15000).catch(() => {});
      const start = await page.evaluate('document.getElementById("label").textContent');
      check(said.test(label) && !label.includes('\n') && /^Tap to play/.test(start), `a ${what} link is told in one line (${label}), the page ready to play`);
    }
  } finally {
    await finish(page, browser, server, folder);
  }
}

run(main);
