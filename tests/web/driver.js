// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the page's tests of its site, controls and sharing share: a check
// that prints its line and counts what failed, waits, the page loaded to its
// veil, DevTools touch taps at a point or on an element's centre, and the
// test's end.
'use strict';

const fs = require('fs');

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

// At a test's end: the page's console shown when a check failed (or
// ZINDLE_WEB_VERBOSE asks), the browser and the server closed, the test's
// scratch folder removed.
async function finish(page, browser, server, folder) {
  if (checks.failures || process.env.ZINDLE_WEB_VERBOSE) console.log(page.console.join('\n'));
  await browser.close();
  server.close();
  fs.rmSync(folder, {recursive: true, force: true});
}

// Runs a test's main and exits with its status: 1 if a check failed or it threw.
function run(main) {
  main().then(() => process.exit(checks.failures ? 1 : 0), (error) => {
    console.log(`FAIL ${error.stack}`);
    process.exit(1);
  });
}

module.exports = {checks, check, sleep, load, tapAt, rect, tap, finish, run};
