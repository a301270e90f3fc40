// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Headless Chromium for the browser tests and the web render, driven over the
// DevTools protocol on a pipe (--remote-debugging-pipe: no port, no
// WebSocket library), with a static file server for the built pages.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.wav': 'audio/wav', '.json': 'application/json', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root` on a free localhost port; resolves to {url, close, offline}:
// set `offline` and every request fails as on a network that is gone (its
// connection cut, no answer).
function serve(root) {
  const served = {offline: false};
  const server = http.createServer((request, response) => {
    if (served.offline) {
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file.endsWith('/') ? file + 'index.html' : file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                               'Cache-Control': 'no-store'});
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    served.url = `http://127.0.0.1:${server.address().port}/`;
    served.close = () => server.close();
    resolve(served);
  }));
}

class Browser {
  // extraFlags: more Chromium switches.
  constructor(extraFlags = []) {
    const binary = process.env.ZINDLE_CHROMIUM || 'chromium';
    const flags = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                   '--remote-debugging-pipe', '--no-first-run', '--no-default-browser-check',
                   '--disable-background-networking', '--disable-extensions', '--mute-audio',
                   '--disable-dev-shm-usage',  // containers give /dev/shm little room
                   `--user-data-dir=${fs.mkdtempSync('/tmp/zindle-chromium-')}`, ...extraFlags];
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // Chromium refuses root otherwise
    this.profile = flags.find((f) => f.startsWith('--user-data-dir=')).slice(16);
    // A process group of its own, so that closing ends its helpers too.
    this.child = spawn(binary, flags, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true});
    this.stderr = '';
    this.child.stderr.on('data', (d) => { this.stderr += d; });
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    let pending = Buffer.alloc(0);
    this.child.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end; (end = pending.indexOf(0)) >= 0;) {
        const message = JSON.parse(pending.subarray(0, end).toString());
        pending = pending.subarray(end + 1);
        this.receive(message);
      }
    });
    // Should it end (or never start), every call still waiting fails.
    const ended = (why) => {
      for (const call of this.waiting.values()) call.reject(new Error(`${call.method}: ${why}`));
      this.waiting.clear();
      this.gone = why;
    };
    // A write to a pipe it has closed comes back here; the exit says why.
    this.child.stdio[3].on('error', () => {});
    this.exited = new Promise((resolve) => {
      this.child.on('error', (e) => {
        ended(`cannot run ${binary}: ${e.message}`);
        resolve();
      });
      this.child.on('exit', (code, signal) => {
        ended(`Chromium ended (${signal || code}): ${this.stderr.trim().split('\n').slice(-3).join(' / ')}`);
        resolve();
      });
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listen of this.listeners) listen(message);
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.gone) return Promise.reject(new Error(`${method}: ${this.gone}`));
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.waiting.set(id, {resolve, reject, method}));
  }

  // A new tab, attached: resolves to a Page.
  async newPage() {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) {
      // already gone
    }
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill();
    await this.exited;
    try {
      process.kill(-this.child.pid, 'SIGKILL');  // helpers that outlived it
    } catch (e) {
      // none left
    }
    fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled')
        this.console.push(m.params.args.map((a) => a.value !== undefined ? a.value : a.description).join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        this.console.push('exception: ' + (m.params.exceptionDetails.exception || {}).description);
      for (const [event, resolve] of this.onceEvents) {
        if (m.method === event) {
          this.onceEvents.delete(event);
          resolve(m.params);
        }
      }
    });
    this.onceEvents = new Map();
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  // A phone's viewport, taller than 2 : 3 (360 x 640 CSS pixels at device
  // scale 2), with a touch screen.
  async emulatePhone() {
    await this.send('Emulation.setDeviceMetricsOverride', {width: 360, height: 640, deviceScaleFactor: 2, mobile: true});
    await this.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  }

  once(event) { return new Promise((resolve) => this.onceEvents.set(event, resolve)); }

  async goto(url) {
    const loaded = this.once('Page.loadEventFired');
    await this.send('Page.navigate', {url});
    await loaded;
  }

  // The value of a JavaScript expression (promises awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) {
      const e = r.exceptionDetails;
      throw new Error(`${expression.slice(0, 60)}: ${(e.exception && e.exception.description) || e.text}`);
    }
    return r.result.value;
  }

  // Waits until the expression is truthy, polling; its value.
  async waitFor(expression, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  // The page as a PNG (Buffer).
  async screenshot() {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    return Buffer.from(data, 'base64');
  }
}

// Runs a measuring tool's main and exits with its status: 1 if it threw.
function runTool(main) {
  main().then(() => process.exit(0), (error) => {
    console.log(`failed: ${error.stack}`);
    process.exit(1);
  });
}

module.exports = {Browser, serve, runTool};
