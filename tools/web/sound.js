// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tools/web/sound.js SITE_DIR LATENCY TAPS GLIDE_SECONDS
// The page's sound in headless Chromium (a phone's viewport at device scale
// 2), run by hand: the milliseconds from each of TAPS touch-downs made in
// silence to the worklet's first sounding quantum (Module.soundLatencies),
// with their median; then a glide of GLIDE_SECONDS (a finger held and moving
// up and down, 60 moves a second, the page drawing its trace all along) and
// the quanta the worklet played and could not fill meanwhile (Module.sound.stats).
'use strict';

const path = require('path');
const {Browser, serve, runTool} = require('./browser.js');

const kWidth = 320, kHeight = 480;
const kStatsMs = 1100;  // the worklet tells its counts once a second
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

async function main() {
  const [site, latency, tapsText, glideText] = process.argv.slice(2);
  const taps = Number(tapsText), glideSeconds = Number(glideText);
  const server = await serve(path.resolve(site));
  const browser = new Browser(['--autoplay-policy=user-gesture-required']);
  const page = await browser.newPage();
  let box = null;
  const touch = async (type, x, y) => {
    if (!box) {
      box = await page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                          return {left: r.left, top: r.top, width: r.width, height: r.height}; })()`);
    }
    const touchPoints = type === 'touchEnd' ? [] : [{x: box.left + x * box.width / kWidth, y: box.top + y * box.height / kHeight, id: 1}];
    await page.send('Input.dispatchTouchEvent', {type, touchPoints});
  };
  try {
    await page.emulatePhone();
    await page.goto(new URL(`index.html?latency=${latency}`, server.url).href);
    await page.waitFor('window.zindleFirstPictureAt', 15000);
    await page.waitFor('document.getElementById("start") && /^Tap to play/.test(document.getElementById("start").textContent)');
    await touch('touchStart', 160, 240);  // the veil
    await touch('touchEnd');
    await page.waitFor('Module.sound.node && Module.sound.context.state == "running"', 5000);
    await sleep(1000);
    await page.evaluate('Module.soundLatencies = []; 1');
    for (let k = 0; k < taps; ++k) {
      await touch('touchStart', 160, 120 + (k % 5) * 40);
      await sleep(150);
      await touch('touchEnd');
      await sleep(450);  // the release dies away: the next touch is made in silence
    }
    const latencies = await page.evaluate('Module.soundLatencies');
    console.log(`latency ${latency}: touch to the worklet's first sounding quantum, median ${median(latencies).toFixed(1)} ms` +
                ` of ${latencies.length} (${latencies.map((l) => l.toFixed(0)).join(' ')})`);

    await sleep(kStatsMs);
    const before = await page.evaluate('Module.sound.stats');
    await page.evaluate('window.pictures = 0; Module.onPicture = () => { window.pictures += 1; }; 1');
    await touch('touchStart', 160, 100);
    const end = Date.now() + glideSeconds * 1000;
    for (let y = 100, step = 4; Date.now() < end; y += step) {
      await touch('touchMove', 160, y);
      if (y >= 380 || y <= 100) step = -step;
      await sleep(1000 / 60);
    }
    await touch('touchEnd');
    await sleep(kStatsMs);
    const after = await page.evaluate('Module.sound.stats');
    const pictures = await page.evaluate('window.pictures');
    console.log(`latency ${latency}: a ${glideSeconds} s glide, ${(pictures / glideSeconds).toFixed(1)} pictures/s:` +
                ` ${after.quanta - before.quanta} quanta played, ${after.unfilled - before.unfilled} unfilled`);
  } finally {
    await browser.close();
    server.close();
  }
}

runTool(main);
