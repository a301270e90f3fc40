// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tools/web/render.js BUILD_DIR SCRIPT OUT.wav [DOCUMENTS_DIR]
// Plays SCRIPT with the headless runner compiled for the browser, in headless
// Chromium, as `zindle --headless SCRIPT --record OUT.wav --documents DIR`
// would: the browser's file system is given the same paths (the working
// folder, every folder the run reads or writes that exists on disk, the
// script and DIR/data when there are), and what the run wrote there (the
// recording, the screenshots, the saved settings) is written back to disk.
// Without DOCUMENTS_DIR, as `zindle --headless` without --documents: the run
// starts from the desktop's settings file (its first 116 bytes, copied into
// a throwaway folder) and writes none back.
// The run's messages go to stderr; its exit status is this program's. A page
// that fails or hangs ends the run with one line and status 1: the render
// may take kBaseLimitMs plus the script's own length (a render runs many
// times faster than real time).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {Browser, serve} = require('./browser.js');

const kSettingsBytes = 116;

// The desktop's settings file, where there is one: $ZINDLE_DOCUMENTS, else
// the settings folder ($XDG_CONFIG_HOME/zindle, ~/.config/zindle), else the
// older one ($XDG_DATA_HOME/zindle, ~/.local/share/zindle).
function desktopSettings() {
  const env = process.env;
  const base = (name, fallback) =>
    env[name] && path.isAbsolute(env[name]) ? env[name] : env.HOME ? path.join(env.HOME, fallback) : null;
  const folders = env.ZINDLE_DOCUMENTS ? [env.ZINDLE_DOCUMENTS]
                                       : [base('XDG_CONFIG_HOME', '.config'), base('XDG_DATA_HOME', '.local/share')]
                                             .filter((f) => f).map((f) => path.join(f, 'zindle'));
  return folders.map((f) => path.join(f, 'data')).find(isFile);
}

// A folder of the run's own holding a copy of the desktop's settings.
function throwawayDocuments() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zindle-web-settings-'));
  const settings = desktopSettings();
  if (settings) {
    const bytes = Buffer.alloc(kSettingsBytes);
    const fd = fs.openSync(settings, 'r');
    const got = fs.readSync(fd, bytes, 0, kSettingsBytes, 0);
    fs.closeSync(fd);
    fs.writeFileSync(path.join(folder, 'data'), bytes.subarray(0, got));
  }
  return folder;
}

function isDirectory(p) {
  try {
    return fs.statSync(p).isDirectory();
  } catch (e) {
    return false;
  }
}

function isFile(p) {
  try {
    return fs.statSync(p).isFile();
  } catch (e) {
    return false;
  }
}

// The screenshot files a script names (the parser itself says what is wrong).
function screenshotsOf(text) {
  const files = [];
  for (const line of text.split('\n')) {
    const words = line.replace(/#.*/, '').trim().split(/\s+/);
    if (words.length === 4 && words[0] === 'at' && words[2] === 'screenshot') files.push(words[3]);
  }
  return files;
}

const kBaseLimitMs = 15000;

// The script's end time in milliseconds (0 when it has none).
function endOf(text) {
  const found = /^\s*end\s+([0-9.]+)/m.exec(text);
  return found ? Math.ceil(Number(found[1])) || 0 : 0;
}

// Rejects after `ms` with `message`.
function deadline(ms, message) {
  return new Promise((resolve, reject) => setTimeout(() => reject(new Error(message)), ms).unref());
}

async function main() {
  const [buildDir, script, out, documentsArg] = process.argv.slice(2);
  if (!out) {
    console.error('usage: web-render.sh SCRIPT OUT.wav [DOCUMENTS_DIR]');
    return 2;
  }
  const documents = documentsArg || throwawayDocuments();
  try {
    return await render(buildDir, script, out, documents);
  } finally {
    if (!documentsArg) fs.rmSync(documents, {recursive: true, force: true});
  }
}

async function render(buildDir, script, out, documents) {
  const cwd = process.cwd();
  const absolute = (p) => path.resolve(cwd, p);
  const text = isFile(script) ? fs.readFileSync(script) : null;
  const shots = text ? screenshotsOf(text.toString()) : [];
  const data = path.join(documents, 'data');

  const dirs = new Set([cwd]);
  for (const p of [script, out, data, ...shots]) {
    const parent = path.dirname(absolute(p));
    if (isDirectory(parent)) dirs.add(parent);
  }
  const files = {};
  if (text) files[absolute(script)] = text.toString('base64');
  if (isFile(data)) files[absolute(data)] = fs.readFileSync(data).toString('base64');
  const collect = [out, data, ...shots].map(absolute);
  const request = {cwd, args: ['--headless', script, '--record', out, '--documents', documents],
                   dirs: [...dirs], files, collect, hook: process.env.ZINDLE_WEB_RENDER_HOOK || ''};
  const limitMs = kBaseLimitMs + (text ? endOf(text.toString()) : 0);

  const server = await serve(path.resolve(buildDir));
  const browser = new Browser();
  try {
    const page = await browser.newPage();
    const rendered = (async () => {
      await page.goto(server.url + 'render.html');
      return page.evaluate(`renderScript(${JSON.stringify(request)})`);
    })();
    const result = await Promise.race([
      rendered, deadline(limitMs, `the page did not finish ${script} within ${limitMs / 1000} s`)]);
    for (const line of result.output) console.error(line);
    for (const [file, content] of Object.entries(result.files)) {
      if (content === null) continue;
      fs.mkdirSync(path.dirname(file), {recursive: true});
      fs.writeFileSync(file, Buffer.from(content, 'base64'));
    }
    return result.status;
  } finally {
    await browser.close();
    server.close();
  }
}

main().then((status) => process.exit(status), (error) => {
  console.error(`web-render: ${error.message}`);
  process.exit(1);
});
