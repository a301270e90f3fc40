// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the page's tests of its site, controls and sharing share: a check
// that prints its line and counts what failed, waits, the page loaded to its
// veil, and DevTools touch taps at a point or on an element's centre.
'use strict';

const checks = {failures: 0};
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) checks.failures += 1;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The veil says "Tap to play", or what a shared link holds and that a tap plays it.
async function load(page, url) {
  await page.goto(url);
  await page.waitFor('document.getElementById("start") && /tap to play/i.test(document.getElementById("start").textContent)', 15000);
}

async function tapAt(page, x, y) {
  await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
  await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await sleep(150);
}

const rect = (page, id) => page.evaluate(`(() => { const r = document.getElementById('${id}').getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height}; })()`);

async function tap(page, id) {
  const r = await rect(page, id);
  await tapAt(page, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

module.exports = {checks, check, sleep, load, tapAt, rect, tap};
