// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// AtomicFile: replaces, or creates, a small file in one step.
//
// Implements: writing a file's new contents beside it and renaming them over
// it, so that a reader, or the next launch after a kill, a crash, a full disk
// or a power cut, finds the old contents whole or the new contents whole and
// never an empty or partial file. Any number of processes may replace the
// same file at once: each writes a new file of its own, created exclusively
// (never through a link someone planted), and the last rename wins.
// A symbolic link at the path is followed (a dotfile manager's link keeps
// receiving the saves) and its target replaced, keeping the target's mode,
// or made when it is not there yet;
// a file whose mode allows no writing is not replaced, even by root.
// A new file is locked while its writer is at work, so that the next save
// of the same file removes what killed writers left, and only that.
// Leaves out: locking out other writers, keeping more than one old version,
// files too large to write in one go.
#pragma once

#include <cstddef>
#include <string>

#include "Failure.h"

// Writes `size` bytes to a new file in the folder of `path`, named
// ".<name>.new.<unique>", checks every write, flushes it to the disk and
// renames it over `path` (over the file a link there leads to), with the
// mode of the file it replaces. A link that leads to no file yet, in a
// folder that is there, has its file made there. false with the errno of the
// step that failed in `failure` (EACCES for a file without write permission
// bits, the error of following a link into a folder that is not there, or a
// loop); `path` is then untouched and the new file is gone. New files of `name`
// whose writers are gone are removed first: those whose lock is free, and
// those more than an hour old where the lock tells nothing (a file system
// without locks, the unlocked "<name>.new.<unique>" of earlier releases).
bool replaceFile(const char* path, const void* bytes, size_t size, Failure& failure);

// The same, but the file is only created: when `path` exists already (or
// another writer creates it meanwhile) nothing is replaced and the failure
// is EEXIST. A reader never finds the file partly written.
bool createFile(const char* path, const void* bytes, size_t size, Failure& failure);

// Whether `path` is a symbolic link to no file yet that replaceFile would
// make (its folder is there).
bool leadsToNewFile(const char* path);

// rename(2) that fails (EEXIST) rather than replace `to`, so that two
// instances moving the same file at once cannot lose a newer one.
bool renameWithoutReplacing(const char* from, const char* to, Failure& failure);

// The first step of a replacement, for a writer that makes the contents as
// it goes: a new file ".<name>.new.<unique>" in the folder open as `dir`,
// created exclusively (never through a link) and locked: its descriptor,
// with its name in `temporary`, or -1 with the errno in `failure`. The lock
// lasts while the descriptor or a dup of it is open: keep one open until the
// file is renamed or removed, or the next save may take it for a killed
// writer's.
int createBeside(int dir, const std::string& name, std::string& temporary, Failure& failure);

// Off: replaceFile (not createFile) writes over the file in place, with no
// new file, rename or flush to the disk (a folder of one run's own, gone at
// its end, needs no safety against kills and power cuts, and those steps
// would make a long script's saves cost seconds). On by default.
void setReplaceDurably(bool durable);
// Off only for such a folder of one run's own.
bool replacingDurably();
