// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A folder kept in the browser's storage: the page's settings survive a reload.
//
// Implements: every file of one folder of emscripten's in-memory file system
// mirrored into localStorage, one entry a file ("<key>/<name>", base64):
// restored into the folder at start, and written again, synchronously, each
// time a file there is closed after writing or renamed into place (a save
// that writes beside the file and renames it over is kept at the rename),
// and removed with the file: emscripten's file operations are wrapped. localStorage writes at once, so a save made as
// the page unloads is kept; IndexedDB's asynchronous writes might not be.
// A browser that refuses storage (private modes, full quota) keeps nothing,
// and says so once on the console; an entry that is not base64 is left out.
// Leaves out: folders inside the folder, files larger than the storage allows.
#pragma once

#include <string>

// Restores the folder (made when missing) and keeps it from now on.
void keepFolderInBrowserStorage(const std::string& folder, const std::string& key);
