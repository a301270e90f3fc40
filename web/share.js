// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Record and share on the page. The record button has the module write a take
// (the script of --record-script, starting with its voice at 0); once it
// stops and the module has closed it, save downloads it as zindle-take.txt
// and its sound as zindle-take.wav, rendered from the take by the headless
// runner in a hidden frame (render.html) as `zindle --headless TAKE --record
// OUT.wav` writes it, and share makes a link with the take in its fragment
// (which never reaches a server): #take=1. and the script compressed by the
// browser's CompressionStream (raw deflate) in unpadded base64url, as
// TakeLink.h reads it (`zindle --take-link LINK` renders the same bytes). It
// goes through the system's share sheet where there is one, else to the
// clipboard; a take too long for a link is saved as a file instead. A page
// opened with such a link shows the take ready and plays it after the start
// tap (browsers let sound begin only then); a damaged, too long or newer link
// is told in one line and the page plays on as ever. With no take recorded,
// share shares the voice: #voice=1. and its 116 bytes in unpadded base64url,
// loaded by the page that opens the link at the start tap (keep keeps it).
// Uses controls.js's helpers.
'use strict';

var zindleTakeLinkVersion = 1;
var zindleMaxTakeLinkChars = 64 * 1024;  // kMaxTakeLinkChars
var zindleMaxTakeText = 4 << 20;         // kMaxTakeLinkText
var zindleTakePath = '/zindle-take/take.txt';
var zindleVoiceLinkVersion = 1;

function zindleToBase64url(bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function zindleStreamBytes(bytes, stream) {
  var piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Response(piped).arrayBuffer().then(function(buffer) { return new Uint8Array(buffer); });
}

// The link to this page with the take in its fragment.
function zindleTakeLink(text) {
  return zindleStreamBytes(new TextEncoder().encode(text), new CompressionStream('deflate-raw')).then(function(packed) {
    return location.origin + location.pathname + '#take=' + zindleTakeLinkVersion + '.' + zindleToBase64url(packed);
  });
}

// The take in a link's fragment: resolves to its text, or null when the
// fragment has none; rejects with the one line to say.
function zindleReadTakeLink(link) {
  var fragment = link.split('#')[1] || '';
  var word = fragment.split('&').filter(function(w) { return w.indexOf('take=') == 0; })[0];
  if (word === undefined) return Promise.resolve(null);
  var damaged = new Error('The take link is damaged (cut short or changed).');
  if (link.length > zindleMaxTakeLinkChars) return Promise.reject(new Error('The take link is too long: open the take as a file.'));
  var parts = /^take=(\d+)\.([A-Za-z0-9_-]*)$/.exec(word);
  if (!parts) return Promise.reject(damaged);
  if (Number(parts[1]) != zindleTakeLinkVersion)
    return Promise.reject(new Error('The take link is of version ' + parts[1] + '; this page reads version ' + zindleTakeLinkVersion + ' only.'));
  var bytes;
  try {
    var raw = atob(parts[2].replace(/-/g, '+').replace(/_/g, '/'));
    bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  } catch (e) {
    return Promise.reject(damaged);
  }
  return zindleStreamBytes(bytes, new DecompressionStream('deflate-raw')).then(function(unpacked) {
    if (unpacked.length > zindleMaxTakeText) throw new Error('The take in the link is too long.');
    return new TextDecoder('utf-8', {fatal: true}).decode(unpacked);
  }, function() { throw damaged; }).then(function(text) {
    if (text.indexOf('\0') >= 0) throw damaged;
    return text;
  }, function(error) { throw error.message ? error : damaged; });
}

function zindleVoiceLink(Module) {
  var at = Module._zindleVoice();
  var bytes = Module.HEAPU8.slice(at, at + zindleVoiceBytes);
  return location.origin + location.pathname + '#voice=' + zindleVoiceLinkVersion + '.' + zindleToBase64url(bytes);
}

// The voice in a link's fragment: its bytes, or null when there is none;
// throws the one line to say.
function zindleReadVoiceLink(link) {
  var fragment = link.split('#')[1] || '';
  var word = fragment.split('&').filter(function(w) { return w.indexOf('voice=') == 0; })[0];
  if (word === undefined) return null;
  var damaged = new Error('The voice link is damaged (cut short or changed).');
  var parts = /^voice=(\d+)\.([A-Za-z0-9_-]*)$/.exec(word);
  if (!parts) throw damaged;
  if (Number(parts[1]) != zindleVoiceLinkVersion)
    throw new Error('The voice link is of version ' + parts[1] + '; this page reads version ' + zindleVoiceLinkVersion + ' only.');
  var bytes;
  try {
    bytes = zindleBase64ToBytes(parts[2].replace(/-/g, '+').replace(/_/g, '/'));
  } catch (e) {
    throw damaged;
  }
  if (bytes.length != zindleVoiceBytes) throw damaged;
  return bytes;
}

// The take's sound as --record writes it: resolves to the WAV's bytes.
function zindleRenderTake(text) {
  return new Promise(function(resolve, reject) {
    var frame = document.createElement('iframe');
    frame.hidden = true;
    frame.src = 'render.html';
    frame.onload = function() {
      var request = {cwd: '/take', args: ['--headless', 'take.txt', '--record', 'take.wav'], dirs: ['/take'],
                     files: {'/take/take.txt': zindleBytesToBase64(new TextEncoder().encode(text))},
                     collect: ['/take/take.wav']};
      frame.contentWindow.renderScript(request).then(function(result) {
        frame.remove();
        var wav = result.files['/take/take.wav'];
        if (result.status != 0 || !wav) return reject(new Error(result.output.filter(function(l) { return /^zindle: /.test(l); }).pop() || 'the take would not play'));
        var raw = atob(wav), bytes = new Uint8Array(raw.length);
        for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
        resolve(bytes);
      });
    };
    document.body.appendChild(frame);
  });
}

function zindleReadTake(Module) { return Module.FS.readFile(zindleTakePath, {encoding: 'utf8'}); }

// The record, save and share buttons, and a take opened from the address.
// `say` puts one line on the page; `veil(text)` sets the start label.
function recordAndShare(Module, say, veil) {
  var element = function(id) { return document.getElementById(id); };
  var record = element('record'), save = element('save'), share = element('share');
  var take = null;
  var recording = function(on) {
    record.setAttribute('aria-pressed', String(on));
    record.textContent = on ? 'stop' : 'record';
    record.setAttribute('aria-label', on ? 'stop recording' : 'record a take');
    save.disabled = on || take === null;
    share.disabled = on;
    share.setAttribute('aria-label', take === null ? 'share this voice as a link' : 'share the take as a link');
  };
  recording(false);
  record.addEventListener('click', function() {
    if (!Module._zindleRecord) return;
    if (record.getAttribute('aria-pressed') == 'true') return Module._zindleRecord(false);
    if (!Module._zindleRecord(true)) return;
    window.zindleTake = take;
    recording(true);
    say('Recording');
  });
  // A stopped take closes once the sound has named the frames of its last
  // events (at once when there is no sound).
  Module.takeClosed = function(closed) {
    if (closed) window.zindleTake = take = zindleReadTake(Module);
    recording(false);
    if (closed) say('Take recorded');
  };
  save.addEventListener('click', function() {
    zindleDownload('zindle-take.txt', 'text/plain', take);
    zindleRenderTake(take).then(function(wav) {
      zindleDownload('zindle-take.wav', 'audio/wav', wav);
    }, function(error) { say(error.message); });
  });
  var offer = function(link) {
    window.zindleSharedLink = link;
    if (navigator.share) return navigator.share({title: 'Zindle', url: link}).catch(function() {});
    return navigator.clipboard.writeText(link).then(function() { say('The link is copied'); },
                                                    function() { say('Share this link: ' + link); });
  };
  share.addEventListener('click', function() {
    if (take === null) return offer(zindleVoiceLink(Module));
    zindleTakeLink(take).then(function(link) {
      if (link.length > zindleMaxTakeLinkChars) {
        zindleDownload('zindle-take.txt', 'text/plain', take);
        return say('This take is too long for a link (' + link.length + ' characters): saved as a file instead');
      }
      return offer(link);
    });
  });

  // A take from the address: ready once the page is, played after the tap.
  var opened = zindleReadTakeLink(location.href).then(function(text) {
    if (text === null) return null;
    veil('A shared take: tap to play it');
    take = text;
    window.zindleTake = take;
    recording(false);
    return zindleRenderTake(text);
  }).catch(function(error) {
    say(error.message);
    return null;
  });
  var voice = null;
  try {
    voice = zindleReadVoiceLink(location.href);
    if (voice) veil('A shared voice: tap to play it');
  } catch (error) {
    say(error.message);
  }
  return function afterTheTap() {
    if (voice) {
      Module.ccall('zindleLoadVoice', null, ['array', 'number'], [voice, voice.length]);
      say('The shared voice is loaded: keep keeps it');
    }
    opened.then(function(wav) {
      if (!wav) return;
      var context = new AudioContext({sampleRate: 44100});
      return context.decodeAudioData(wav.buffer.slice(0)).then(function(sound) {
        var source = context.createBufferSource();
        source.buffer = sound;
        source.connect(context.destination);
        source.start();
        window.zindleTakePlayed = wav;
        say('Playing the shared take');
      });
    });
  };
}
