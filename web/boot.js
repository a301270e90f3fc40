// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Starts the instrument's module on a page. The shipped resources are fetched
// while the module loads; the browser decodes the images, exactly as stored
// (no premultiplying, no colour conversion: WebGL reads the pixels back), and
// everything goes into the module's file system under /zindle/Zindle.app
// before main runs. The module's own output goes to the console and to
// `options.say`. Shared by the instrument's page and the render page.
'use strict';

var zindleResources = [@ZINDLE_RESOURCE_LIST@];
var zindleHome = '/zindle';

function zindleFetch(url) {
  return fetch(url).then(function(response) {
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  }).then(function(buffer) { return new Uint8Array(buffer); });
}

// Whether a PNG has an alpha channel or a transparent colour.
function zindlePNGHasAlpha(bytes) {
  if ((bytes[25] & 4) != 0) return true;
  for (var at = 8; at + 8 <= bytes.length;) {
    var length = (bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]) >>> 0;
    var type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    if (type == 'tRNS') return true;
    if (type == 'IDAT') return false;
    at += 12 + length;
  }
  return false;
}

// The module's GL canvas and its one WebGL 2 context, made here first (once
// the first image has come: the fetches are on their way by then): the
// images are decoded with it, and emscripten, asking the canvas again, is
// given the same context (making a WebGL context is the slowest step of a
// page's start, the first one in a browser slowest of all). The views draw
// into framebuffers of their own, so the canvas needs no depth, stencil or
// alpha.
function zindleGL(canvas) {
  return canvas.getContext('webgl2', {alpha: false, depth: false, stencil: false, antialias: false});
}

// RGBA rows top to bottom, straight alpha, as the file holds them. The
// context is left as a new one is (emscripten counts on that).
function zindleDecodePNG(bytes, gl) {
  var blob = new Blob([bytes], {type: 'image/png'});
  return createImageBitmap(blob, {premultiplyAlpha: 'none', colorSpaceConversion: 'none'}).then(function(bitmap) {
    var texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.BROWSER_DEFAULT_WEBGL);
    var framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    var rgba = new Uint8Array(bitmap.width * bitmap.height * 4);
    gl.readPixels(0, 0, bitmap.width, bitmap.height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.bindTexture(gl.TEXTURE_2D, null);
    gl.deleteFramebuffer(framebuffer);
    gl.deleteTexture(texture);
    var image = {width: bitmap.width, height: bitmap.height, hasAlpha: zindlePNGHasAlpha(bytes), rgba: rgba};
    bitmap.close();
    return image;
  });
}

// Every resource: {name, bytes, image} (image for the PNGs only).
function zindleLoadResources(base, canvas) {
  return Promise.all(zindleResources.map(function(name) {
    return zindleFetch(base + 'Zindle.app/' + name).then(function(bytes) {
      if (!/\.png$/i.test(name)) return {name: name, bytes: bytes};
      return zindleDecodePNG(bytes, zindleGL(canvas)).then(function(image) { return {name: name, bytes: bytes, image: image}; });
    });
  }));
}

// options: base (the folder of zindle.js, with its slash), args, noInitialRun,
// say(text) for each line the module writes, onReady(Module), onAbort(what).
function startZindle(options) {
  var base = options.base || '';
  var canvas = document.createElement('canvas');
  var resources = zindleLoadResources(base, canvas);
  // emscripten's GL emulation announces itself; the user need not hear of it.
  var emscriptenNotice = /^(WARNING: using emscripten GL|TODO: glShadeModel)/;
  var say = function(text) {
    console.log(text);
    if (options.say && !emscriptenNotice.test(text)) options.say(text);
  };
  var Module = window.Module = {
    arguments: ['--resources', zindleHome].concat(options.args || []),
    noInitialRun: !!options.noInitialRun,
    canvas: canvas,  // GL draws here; the page shows #screen
    images: {},
    print: say,
    printErr: say,
    locateFile: function(path) { return base + path; },
    preRun: [function() {
      Module.addRunDependency('zindle-resources');
      resources.then(function(files) {
        var folder = zindleHome + '/Zindle.app';
        Module.FS.mkdirTree(folder);
        files.forEach(function(file) {
          Module.FS.mkdirTree((folder + '/' + file.name).replace(/\/[^\/]*$/, ''));  // voices/ and the like
          Module.FS.writeFile(folder + '/' + file.name, file.bytes);
          if (file.image) Module.images[folder + '/' + file.name] = file.image;
        });
        Module.removeRunDependency('zindle-resources');
      }, function(error) {
        say('zindle: cannot load the resources: ' + error.message);
      });
    }],
    onRuntimeInitialized: function() {
      if (options.onReady) options.onReady(Module);
    },
    onAbort: function(what) {
      say('zindle: the instrument stopped: ' + what);
      if (options.onAbort) options.onAbort(what);
    },
  };
  var script = document.createElement('script');
  script.src = base + 'zindle.js';
  script.onerror = function() { say('zindle: cannot load ' + script.src); };
  document.body.appendChild(script);
  return Module;
}
