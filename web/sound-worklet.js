// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The page's sound, on the browser's audio thread: the engine's own module
// (zindle-sound.wasm, compiled by the page and handed over whole) renders
// here, one 128-frame quantum at a time, whatever the page's thread is doing.
// The page sends the words its thread writes, in batches; each goes in
// before the next render callback, and the reply names the frame it sounds
// from. Back go the trace (when it changed, at most once in kTraceFrames),
// the first sounding quantum after a touch made in silence (the latency
// figure), the counts of quanta played and unfilled, and, while the page
// taps the sound, every quantum with the frame it begins at.
'use strict';

const kQuantumFrames = 128;
const kTraceFrames = 512;       // about 12 ms: more often than a screen's frames
const kStatsFrames = 44100;     // the counts once a second
const kSampleScale = 1 / 32768;  // 16-bit values to Web Audio's -1..1

class ZindleSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const given = options.processorOptions;
    // The render calls nothing outside the module; these answer what its C library names.
    const imports = {
      env: {emscripten_notify_memory_growth() {}},
      wasi_snapshot_preview1: {proc_exit(status) { throw new Error('the sound engine exited with ' + status); }},
    };
    const engine = new WebAssembly.Instance(given.engine, imports).exports;
    this.engine = engine;
    engine._initialize();
    engine.zindleWorkletBegin(given.low ? 1 : 0);
    given.waves.forEach((wave, voice) => {
      const at = wave ? engine.zindleWorkletWave(voice, wave.length) : 0;
      if (at) new Int16Array(engine.memory.buffer, at, wave.length).set(wave);
    });
    engine.zindleWorkletOpen();
    this.apply(given.words);
    this.tapping = given.tap;
    this.quanta = 0;
    this.silent = true;
    this.waitingSince = undefined;
    this.lastTrace = null;
    this.framesToTrace = 0;
    this.framesToStats = kStatsFrames;
    this.frames = null;
    this.port.onmessage = (event) => this.hear(event.data);
  }

  // Stores a batch of writes; the frame from which it sounds.
  apply(words) {
    const engine = this.engine;
    const at = engine.zindleWorkletWords(words.length);
    new Uint32Array(engine.memory.buffer, at, words.length).set(words);
    return engine.zindleWorkletApply();
  }

  // The quantum's frames at `at` in the engine's memory, viewed afresh only
  // when the memory has grown (a view allocated each quantum would feed the
  // collector on the audio thread).
  quantum(at) {
    const memory = this.engine.memory.buffer;
    if (!this.frames || this.frames.buffer !== memory || this.frames.byteOffset !== at)
      this.frames = new Int16Array(memory, at, 2 * kQuantumFrames);
    return this.frames;
  }

  hear(message) {
    if (message.words) this.port.postMessage({applied: {batch: message.batch, frame: this.apply(message.words)}});
    if (message.touchAt !== undefined) this.waitingSince = this.silent ? message.touchAt : undefined;
    if (message.tap !== undefined) this.tapping = message.tap;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out[1] || out[0];
    const frames = this.quantum(this.engine.zindleWorkletPull());
    let sounding = false;
    for (let i = 0; i < kQuantumFrames; ++i) {
      const l = frames[2 * i], r = frames[2 * i + 1];
      left[i] = l * kSampleScale;
      right[i] = r * kSampleScale;
      if (l !== 0 || r !== 0) sounding = true;
    }
    if (sounding && this.waitingSince !== undefined) {
      this.port.postMessage({sounded: Date.now() - this.waitingSince});
      this.waitingSince = undefined;
    }
    this.silent = !sounding;
    if (this.tapping) this.port.postMessage({frames: frames.slice(), at: this.engine.zindleWorkletQuantumFrame()});
    this.quanta += 1;
    this.sendTrace();
    this.sendStats();
    return true;
  }

  sendTrace() {
    this.framesToTrace -= kQuantumFrames;
    if (this.framesToTrace > 0) return;
    const engine = this.engine;
    const trace = new Int32Array(engine.memory.buffer, engine.zindleWorkletScope(), engine.zindleWorkletScopeSize());
    if (this.lastTrace && this.lastTrace.every((value, i) => value === trace[i])) return;
    this.lastTrace = trace.slice();
    this.framesToTrace = kTraceFrames;
    this.port.postMessage({trace: this.lastTrace.slice()});
  }

  sendStats() {
    this.framesToStats -= kQuantumFrames;
    if (this.framesToStats > 0) return;
    this.framesToStats = kStatsFrames;
    this.port.postMessage({stats: {quanta: this.quanta, unfilled: this.engine.zindleWorkletUnfilled()}});
  }
}

registerProcessor('zindle-sound', ZindleSound);
