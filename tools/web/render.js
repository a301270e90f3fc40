// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tools/web/render.js BUILD_DIR SCRIPT OUT.wav [DOCUMENTS_DIR]
// Plays SCRIPT with the headless runner compiled for the browser, in headless
// Chromium, as `zindle --headless SCRIPT --record OUT.wav --documents DIR`
// would: the browser's file system is given the same paths (the working
// folder, every folder the run reads or writes that exists on disk, the
// script and DIR/data when there are), and what the run wrote there (the
// recording, the screenshots, the saved settings) is written back to disk.
// Without DOCUMENTS_DIR, the settings folder the desktop run would use.
// The run's messages go to stderr; its exit status is this program's. A page
// that fails or hangs ends the run with one line and status 1: the render
// may take kBaseLimitMs plus the script's own length (a render runs many
// times faster than real time).
'use strict';

const fs = require('fs');
const path = require('path');
const {Browser, serve} = require('./browser.js');

function defaultDocuments() {
  const env = process.env;
  if (env.ZINDLE_DOCUMENTS) return env.ZINDLE_DOCUMENTS;
  if (env.XDG_DATA_HOME) return path.join(env.XDG_DATA_HOME, 'zindle');
  return path.join(env.HOME || '/', '.local/share/zindle');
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
  const documents = documentsArg || defaultDocuments();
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
