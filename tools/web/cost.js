// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tools/web/cost.js SITE_DIR REPEATS SECONDS SETTLE STATES
// What the page costs in headless Chromium (SwiftShader, a phone's viewport
// at device scale 2), run by hand: for each state the share of one core all
// of Chromium's processes use together (utime + stime from /proc of the
// browser and every process under it, over SECONDS after SETTLE, median of
// REPEATS), and the pictures the page puts on its canvas a second.
// States: blank (an empty page, for scale), title (the page opened, the start
// veil up), idle (started, the title tapped away, nothing sounding), overlay
// (the settings open), note (a finger held in the middle), glide (a finger
// held and moving up and down, 60 moves a second).
'use strict';

const fs = require('fs');
const path = require('path');
const {Browser, serve, runTool} = require('./browser.js');

const kWidth = 320, kHeight = 480;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const hz = 100;  // clock ticks a second in /proc on Linux (USER_HZ)

// utime + stime of `root` and every process under it, in ticks.
function treeTicks(root) {
  const parent = new Map(), ticks = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch (e) {
      continue;  // gone meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(name), Number(fields[1]));
    ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) {
      if (p === root) {
        sum += t;
        break;
      }
    }
  }
  return sum;
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

class Finger {
  constructor(page) { this.page = page; }
  async send(type, x, y) {
    if (!this.box) {
      this.box = await this.page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                                     return {left: r.left, top: r.top, width: r.width, height: r.height}; })()`);
    }
    const b = this.box;
    const touchPoints = type === 'touchEnd' ? [] : [{x: b.left + x * b.width / kWidth, y: b.top + y * b.height / kHeight, id: 1}];
    await this.page.send('Input.dispatchTouchEvent', {type, touchPoints});
  }
  async tap(x, y) {
    await this.send('touchStart', x, y);
    await this.send('touchEnd');
  }
}

async function main() {
  const [site, repeatsText, secondsText, settleText, statesText] = process.argv.slice(2);
  const repeats = Number(repeatsText), seconds = Number(secondsText), settle = Number(settleText);
  const server = await serve(path.resolve(site));
  const browser = new Browser(['--autoplay-policy=user-gesture-required']);
  const page = await browser.newPage();
  const finger = new Finger(page);
  let gliding = false;

  const measure = async (state) => {
    await sleep(settle * 1000);
    await page.evaluate('window.pictures = 0; 1').catch(() => {});
    const samples = [];
    for (let k = 0; k < repeats; ++k) {
      const before = treeTicks(browser.child.pid);
      await sleep(seconds * 1000);
      samples.push(100 * (treeTicks(browser.child.pid) - before) / hz / seconds);
    }
    const pictures = await page.evaluate('window.pictures').catch(() => undefined);
    const rate = pictures === undefined ? '' : `   ${(pictures / (repeats * seconds)).toFixed(1)} pictures/s`;
    console.log(`${state.padEnd(8)} Chromium ${median(samples).toFixed(1).padStart(6)} %   ` +
                `(runs ${samples.map((s) => s.toFixed(1)).join(', ')})${rate}`);
  };

  const glide = async () => {
    let y = 100, step = 4;
    while (gliding) {
      await finger.send('touchMove', 160, y);
      y += step;
      if (y >= 380 || y <= 100) step = -step;
      await sleep(1000 / 60);
    }
  };

  try {
    await page.emulatePhone();
    let opened = false;
    const open = async () => {
      if (opened) return;
      await page.goto(new URL('index.html', server.url).href);
      await page.waitFor('window.zindleFirstPictureAt', 15000);
      await page.waitFor('document.getElementById("start") && /^Tap to play/.test(document.getElementById("start").textContent)');
      await page.evaluate('window.pictures = 0; Module.onPicture = () => { window.pictures += 1; }; 1');
      opened = true;
    };
    let started = false;
    const start = async () => {
      await open();
      if (started) return;
      await finger.tap(160, 240);  // the veil
      await page.waitFor('Module.sound.context && Module.sound.context.state == "running"', 5000);
      await finger.tap(160, 240);  // the title goes
      await sleep(1500);           // the sound of the tap dies away
      started = true;
    };
    for (const state of statesText.split(/\s+/).filter(Boolean)) {
      switch (state) {
        case 'blank':
          if (opened) throw new Error('blank must come first');
          await measure(state);
          break;
        case 'title':
          if (started) throw new Error('title must come before the states that start the page');
          await open();
          await measure(state);
          break;
        case 'idle':
          await start();
          await measure(state);
          break;
        case 'overlay':
          await start();
          await finger.tap(300, 10);
          await measure(state);
          await finger.tap(300, 10);
          break;
        case 'note':
          await start();
          await finger.send('touchStart', 160, 240);
          await measure(state);
          await finger.send('touchEnd');
          break;
        case 'glide': {
          await start();
          await finger.send('touchStart', 160, 100);
          gliding = true;
          const moving = glide();
          await measure(state);
          gliding = false;
          await moving;
          await finger.send('touchEnd');
          break;
        }
        default:
          throw new Error(`unknown state ${state}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
}

runTool(main);
