// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The page's service worker: every file of the site is fetched into a cache
// named for this version of the site at install, and served from it,
// offline too. The version is a digest of all the files (web/ServiceWorker.cmake
// writes it and the list below), so a rebuilt site is a changed worker, which
// the browser installs at the next load; once its cache is whole it takes
// over at once and the caches of older versions go. A page that was still
// loading when the version changed loads again (boot.js), so no page runs
// files of two versions.
'use strict';

var version = '@ZINDLE_SITE_VERSION@';
var files = [@ZINDLE_SITE_FILES@];
var cacheName = 'zindle-' + version;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(cacheName).then(function(cache) {
    // Past the browser's HTTP cache, which may hold a file of the older version.
    return cache.addAll(files.map(function(name) { return new Request(name, {cache: 'reload'}); }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) { return /^zindle-/.test(name) && name != cacheName; })
                           .map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

// A file with any query (?guides=1) is the file; the site's folder itself
// is index.html; what the cache lacks (nothing of the site) goes to the network.
self.addEventListener('fetch', function(event) {
  if (event.request.method != 'GET') return;
  event.respondWith(caches.open(cacheName).then(function(cache) {
    return cache.match(event.request, {ignoreSearch: true}).then(function(found) {
      if (found) return found;
      if (event.request.mode == 'navigate' && /\/$/.test(new URL(event.request.url).pathname)) return cache.match('index.html');
      return fetch(event.request);
    });
  }));
});
