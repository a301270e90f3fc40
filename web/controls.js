// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The controls under the instrument's picture, for a screen without keys:
// real buttons that press the keys' own commands in the module (the guides,
// the snapping, the previous and next voice, keeping the voice), the scale
// and its root, and what only the page has: the latency setting, kept in the
// page's storage and handed to the sound as ?latency=low at the next load,
// and the player's voices exported to one file and imported from one, since
// a browser may clear a page's storage after days unused. The page asks the
// browser to keep its storage (navigator.storage.persist), and a sound that
// a phone interrupted (iOS: a call, another app's sound) resumes at the next tap.
'use strict';

var zindleControlOf = {guides: 0, snap: 1, previous: 2, voice: 3, keep: 4, axis: 5};  // kControlKeys in BrowserRun.cpp
var zindleLatencyKey = 'zindle-page/latency';
var zindleVoicesFormat = 'zindle voices 1';
var zindleVoiceBytes = 116;

// The stored latency setting in the address, unless the address names one.
function pageSettings(params) {
  var stored = null;
  try {
    stored = localStorage.getItem(zindleLatencyKey);
  } catch (e) {
  }
  if (params.has('latency') || stored != 'low') return;
  params.set('latency', 'low');
  history.replaceState(null, '', '?' + params.toString() + location.hash);
}

function zindleBytesToBase64(bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
  return btoa(text);
}

function zindleBase64ToBytes(text) {
  var raw = atob(text), bytes = new Uint8Array(raw.length);
  for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

function zindleDownload(name, type, text) {
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], {type: type}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
}

// The voices folder as one JSON file: {format, voices: {name: base64}}.
function zindleExportVoices(Module) {
  var voices = {}, folder = Module.voicesFolder;
  Module.FS.readdir(folder).forEach(function(name) {
    if (name != '.' && name != '..') voices[name] = zindleBytesToBase64(Module.FS.readFile(folder + '/' + name));
  });
  zindleDownload('zindle-voices.json', 'application/json', JSON.stringify({format: zindleVoicesFormat, voices: voices}) + '\n');
  return Object.keys(voices).length;
}

// Every voice of such a file into the voices folder (and so into the page's
// storage); a file of another kind, or a voice of the wrong size or name,
// imports nothing and says why in one line.
function zindleImportVoices(Module, text) {
  var file;
  try {
    file = JSON.parse(text);
  } catch (e) {
    throw new Error('that file is not a voices file');
  }
  if (!file || file.format != zindleVoicesFormat || typeof file.voices != 'object') throw new Error('that file is not a voices file');
  var voices = [];
  Object.keys(file.voices).forEach(function(name) {
    var bytes = null;
    try {
      bytes = zindleBase64ToBytes(file.voices[name]);
    } catch (e) {
    }
    if (!bytes || bytes.length != zindleVoiceBytes || !/^[^\/\0]+$/.test(name) || name == '.' || name == '..')
      throw new Error('the voice ' + JSON.stringify(name) + ' in that file is damaged');
    voices.push([name, bytes]);
  });
  voices.forEach(function(voice) { Module.FS.writeFile(Module.voicesFolder + '/' + voice[0], voice[1]); });
  return voices.length;
}

// Every scale on every root: [words as --snap takes them, the name shown].
function zindleScaleChoices() {
  var roots = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'Ab', 'A', 'Bb', 'B'];  // as scaleWords spells them
  var choices = [['chromatic', 'chromatic']];
  ['major', 'minor', 'pentatonic', 'blues'].forEach(function(kind) {
    roots.forEach(function(root) { choices.push([kind + ':' + root, root.replace('#', '\u266f').replace('b', '\u266d') + ' ' + kind]); });
  });
  return choices;
}

function controls(Module, say) {
  var element = function(id) { return document.getElementById(id); };
  Object.keys(zindleControlOf).forEach(function(id) {
    element(id).addEventListener('click', function() {
      if (Module._zindleControl) Module._zindleControl(zindleControlOf[id]);
    });
  });
  var scale = element('scale');
  zindleScaleChoices().forEach(function(choice) {
    var option = document.createElement('option');
    option.value = choice[0];
    option.textContent = choice[1];
    scale.appendChild(option);
  });
  scale.addEventListener('change', function() {
    if (Module.ccall) Module.ccall('zindleChooseScale', null, ['string'], [scale.value]);
  });
  Module.showState = function(state) {
    element('guides').setAttribute('aria-pressed', String(!!state.guides));
    element('snap').setAttribute('aria-pressed', String(!!state.snap));
    element('axis').setAttribute('aria-pressed', String(!!state.even));
    element('tuning').setAttribute('aria-pressed', String(!!state.tuned));
    scale.value = state.scale;
    element('voice').textContent = state.voice || 'next voice';
    element('voice').setAttribute('aria-label', 'next voice' + (state.voice ? ', now ' + state.voice : ''));
  };

  var latency = element('latency');
  var low = new URLSearchParams(location.search).get('latency') == 'low';
  latency.setAttribute('aria-pressed', String(low));
  latency.addEventListener('click', function() {
    low = latency.getAttribute('aria-pressed') != 'true';
    latency.setAttribute('aria-pressed', String(low));
    try {
      localStorage.setItem(zindleLatencyKey, low ? 'low' : 'normal');
    } catch (e) {
    }
    var params = new URLSearchParams(location.search);
    params.set('latency', low ? 'low' : 'normal');
    history.replaceState(null, '', '?' + params.toString() + location.hash);
    say(low ? 'Low latency from the next load' : 'Normal latency from the next load');
  });

  element('export').addEventListener('click', function() {
    var count = zindleExportVoices(Module);
    say(count + (count == 1 ? ' voice' : ' voices') + ' exported');
  });
  var file = element('import-file');
  element('import').addEventListener('click', function() { file.click(); });
  file.addEventListener('change', function() {
    if (!file.files.length) return;
    file.files[0].text().then(function(text) {
      var count = zindleImportVoices(Module, text);
      say(count + (count == 1 ? ' voice' : ' voices') + ' imported');
    }).catch(function(error) { say(error.message); }).then(function() { file.value = ''; });
  });

  // A Scala tuning: a .scl file, with a .kbm mapping if one is chosen
  // beside it; pressed again, the tuning goes.
  var tuningFiles = element('tuning-files');
  element('tuning').addEventListener('click', function() {
    if (element('tuning').getAttribute('aria-pressed') != 'true') return tuningFiles.click();
    Module.ccall('zindleChooseTuning', 'string', ['string', 'string'], ['', '']);
  });
  tuningFiles.addEventListener('change', function() {
    var files = Array.from(tuningFiles.files);
    var of = function(end) { return files.find(function(f) { return f.name.toLowerCase().endsWith(end); }); };
    var scl = of('.scl'), kbm = of('.kbm');
    if (!scl) return say('Choose a .scl file (and a .kbm beside it, if you have one)');
    Promise.all([scl.text(), kbm ? kbm.text() : '']).then(function(texts) {
      var error = Module.ccall('zindleChooseTuning', 'string', ['string', 'string'], texts);
      say(error || 'Tuned to ' + scl.name);
    }).catch(function(error) { say(error.message); }).then(function() { tuningFiles.value = ''; });
  });

  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then(function(kept) {
      if (!kept) console.log("zindle: the browser may clear the page's voices; export them to keep them");
    });
  }
  document.addEventListener('pointerup', function() {
    var sound = Module.sound;
    if (sound && sound.context && sound.context.state == 'interrupted') sound.context.resume();
  }, true);
}
