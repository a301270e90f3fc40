// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "BrowserStorage.h"

#include <emscripten.h>

// The JavaScript below is not C++ to lay out.
// clang-format off
EM_JS(void, mirrorFolder, (const char* folderText, const char* keyText), {
  var folder = UTF8ToString(folderText), prefix = UTF8ToString(keyText) + '/';
  var storage = null;
  try {
    // Merely reading this property can throw where the browser denies storage; `storage` then
    // stays null and the files live in memory only.
    storage = window.localStorage;
  } catch (e) {
  }
  var warned = false;
  var warn = function(e) {
    if (!warned) console.warn('zindle: the browser keeps no settings: ' + e);
    warned = true;
  };
  var nameIn = function(path) {
    var at = path.lastIndexOf('/');
    // Only files directly in the folder count: with folder "/a", "/a/b" gives "b" and "/a/b/c"
    // gives null.
    return path.substring(0, at) == folder ? path.substring(at + 1) : null;
  };
  var store = function(path) {
    var name = nameIn(path);
    if (name === null || !storage) return;
    try {
      var bytes = FS.readFile(path), text = "";
      // One character for each byte, 0 to 255, is the form btoa accepts.
      for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
      storage.setItem(prefix + name, btoa(text));
    } catch (e) {
      warn(e);
    }
  };
  var forget = function(path) {
    var name = nameIn(path);
    if (name !== null && storage) storage.removeItem(prefix + name);
  };

  FS.mkdirTree(folder);
  if (!storage) warn('no localStorage');
  for (var i = 0; storage && i < storage.length; ++i) {
    var key = storage.key(i);
    var name = key.substring(prefix.length);
    if (key.indexOf(prefix) != 0 || name.indexOf('/') >= 0) continue;
    try {
      var text = atob(storage.getItem(key)), bytes = new Uint8Array(text.length);
      for (var k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
      // Done before FS.close is replaced below, so loading a file does not store it again.
      FS.writeFile(folder + '/' + name, bytes);
    } catch (e) {
      console.warn('zindle: a stored file that cannot be read is left out: ' + key);  // not base64
    }
  }

  // Every file operation of the program goes through these.
  var close = FS.close, rename = FS.rename, unlink = FS.unlink;
  FS.close = function(stream) {
    // Read before the stream is closed. The read-only open in `store` has 0 in these bits, so its
    // own close does not store again.
    var path = stream.path, wrote = (stream.flags & 3) != 0;  // O_WRONLY or O_RDWR
    close(stream);
    if (wrote && path) store(path);
  };
  FS.rename = function(from, to) {
    // The real rename goes first: if it throws, the stored copies stay as they were. Forgetting
    // the old name then frees its room before the new one is stored.
    rename(from, to);
    forget(from);
    store(to);
  };
  FS.unlink = function(path) {
    unlink(path);
    forget(path);
  };
});
// clang-format on

void keepFolderInBrowserStorage(const std::string& folder, const std::string& key) {
  // The script copies both strings as it starts, so the pointers need to last only for this call.
  mirrorFolder(folder.c_str(), key.c_str());
}
