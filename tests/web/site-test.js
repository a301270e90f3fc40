// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tests/web/site-test.js SITE_DIR
// The site as an installed, offline web app, in headless Chromium: Chromium
// finds nothing that keeps it from being installed and the manifest's icons
// are PNGs of the sizes it names; once the service worker has installed,
// the page loads and plays with the browser's cache cleared and the network
// gone; and a rebuilt site (its .js and .wasm changed, the worker written
// again as the build writes it) is served whole, never mixed, at the second
// load after the change, the first still running the old one whole.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {Browser, serve} = require('../../tools/web/browser.js');
const {check, sleep, load, finish, run} = require('./driver.js');

// The width and height a PNG's header gives.
function pngSize(bytes) {
  return bytes.subarray(1, 4).toString() === 'PNG' ? `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}` : null;
}

// Until the worker controls the page (it claims the page at its activation).
const controlled = (page) => page.waitFor('navigator.serviceWorker.controller && navigator.serviceWorker.controller.state == "activated"', 15000);

async function installable(site, page, url) {
  await load(page, url);
  await controlled(page);
  const {installabilityErrors} = await page.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `Chromium finds the page installable (${JSON.stringify(installabilityErrors)})`);
  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest')));
  const icons = manifest.icons.map((icon) => {
    const file = path.join(site, icon.src);
    return `${icon.src} ${icon.sizes}: ${fs.existsSync(file) ? pngSize(fs.readFileSync(file)) : 'missing'}`;
  });
  const wrong = icons.filter((line) => { const [, named, found] = line.match(/ (\S+): (\S+)$/); return named !== found; });
  const purposes = new Set(manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose}`));
  check(wrong.length === 0 && ['192x192', '512x512'].every((s) => purposes.has(`${s} any`) && purposes.has(`${s} maskable`)),
        `the manifest's icons, plain and maskable at 192 and 512, are PNGs of their sizes (${icons.join('; ')})`);
  const touchIcon = await page.evaluate('document.querySelector("link[rel=apple-touch-icon]").href');
  check(pngSize(fs.readFileSync(path.join(site, new URL(touchIcon).pathname))) === '180x180', 'the apple-touch-icon is 180 pixels square');
}

// The start tap, then a held note: whether Web Audio was handed sound.
async function playsANote(page) {
  await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: 180, y: 300}]});
  await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await page.waitFor('Module.sound && Module.sound.context.state == "running"', 5000).catch(() => {});
  await page.evaluate('window.loudest = 0; Module.soundTap = (f) => { for (const v of f) loudest = Math.max(loudest, Math.abs(v)); }; 1');
  await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: 180, y: 150}]});
  await sleep(500);
  await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  return page.evaluate('loudest');
}

async function offline(page, url, server) {
  server.offline = true;
  await page.send('Network.enable');
  await page.send('Network.clearBrowserCache');
  await page.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  await load(page, url + '?guides=1');
  const loudest = await playsANote(page);
  check(loudest > 1000, `offline, with the browser's cache cleared, the page loads and plays a note (peak ${loudest})`);
  await page.send('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  server.offline = false;
}

// The rebuilt site: zindle.js sets a mark, zindle.wasm gains a custom section
// (the module compiles as before), and the worker is written again.
function rebuild(site) {
  fs.appendFileSync(path.join(site, 'zindle.js'), '\nwindow.zindleRebuilt = true;\n');
  fs.appendFileSync(path.join(site, 'zindle.wasm'), Buffer.from([0, 8, 7, ...Buffer.from('rebuilt')]));
  execFileSync('cmake', [`-DSITE=${site}`, `-DTEMPLATE=${path.join(__dirname, '../../web/sw.js')}`,
                         '-P', path.join(__dirname, '../../web/ServiceWorker.cmake')]);
}

// What the page runs: the mark of the rebuilt .js, and the .wasm's length
// as the module was given it (its memory holds no copy, so it is fetched
// again, through the worker, as the page would).
const running = (page) => page.evaluate(`fetch('zindle.wasm').then((r) => r.arrayBuffer())
  .then((b) => ({js: !!window.zindleRebuilt, wasm: b.byteLength, worker: navigator.serviceWorker.controller.scriptURL}))`);

async function update(page, url, site) {
  const wasmBefore = fs.statSync(path.join(site, 'zindle.wasm')).size;
  const [old] = await page.evaluate('caches.keys()');
  rebuild(site);
  await load(page, url);
  const first = await running(page);
  check(!first.js, 'the first load after the change runs the old version whole');
  // The new version installed and active, the old one's cache gone.
  await page.waitFor(`caches.keys().then((names) => names.length == 1 && names[0] != '${old}')`, 15000);
  await load(page, url);
  const second = await running(page);
  check(second.js && second.wasm === wasmBefore + 10, `the second load runs the rebuilt .js and .wasm (${JSON.stringify(second)})`);
}

async function main() {
  const [built] = process.argv.slice(2);
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'zindle-site-'));
  fs.cpSync(built, site, {recursive: true});
  const server = await serve(site);
  const browser = new Browser(['--autoplay-policy=user-gesture-required']);
  const page = await browser.newPage();
  try {
    await page.emulatePhone();
    const url = server.url + 'index.html';
    await installable(site, page, url);
    await offline(page, url, server);
    await update(page, url, site);
  } finally {
    await finish(page, browser, server, site);
  }
}

run(main);
