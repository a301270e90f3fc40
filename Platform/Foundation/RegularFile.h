// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Reading outside files safely: only regular files, and never a blocking open.
//
// A FIFO, a device or a socket in place of an input would hang the start-up
// in open() or read without end; so every input is opened without blocking
// and looked at through the descriptor it was opened on (a check by path
// could be raced by a rename), and only a regular file is kept. Anything
// else is refused as the call's own failure (error 0, and what it is).
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>

#include "Failure.h"

// An open descriptor for reading (close-on-exec, blocking again), or -1 with
// `failure` set: the system's error, "it is a folder", or what else it is.
int openRegularFile(const std::string& path, Failure& failure);

// The same as a stdio stream for reading ("rb"), or nullptr with `failure`.
std::FILE* fopenRegularFile(const char* path, Failure& failure);

// Reads `fd` to its end into `text`. Refuses more than `maxBytes` (having
// read at most that and a little), and stops when `stop` becomes set while
// it waits or between reads: both refusals of its own.
bool readAll(int fd, size_t maxBytes, std::string& text, Failure& failure,
             const volatile std::sig_atomic_t* stop = nullptr);

// What reading a small file from its start found: `got` bytes (fewer at its
// end, or before a read error), whether the file holds more than was asked
// for, and why it could not be opened or read (no reason when it could).
struct FileStart {
  size_t got = 0;
  bool longer = false;
  Failure failure;
  bool failed() const { return !failure.reason.empty(); }
  // All of the file read, and exactly `size` bytes long.
  bool holdsExactly(size_t size) const { return !failed() && got == size && !longer; }
};

// Up to `size` bytes from the start of the file open as `fd` (from
// openRegularFile) into `bytes`; the descriptor is closed.
FileStart readFileStart(int fd, void* bytes, size_t size);
// The same for the file at `path`, opened as openRegularFile opens it.
FileStart readFileStart(const std::string& path, void* bytes, size_t size);

// Where writeAll writes when no offset is given: where `fd` stands.
constexpr long long kAtFilePosition = -1;

// All `size` bytes to `fd`, however many writes it takes, from where it
// stands or at the offset `at` (which leaves where it stands as it was); or
// false with the errno of the write that failed (ENOSPC for one that wrote
// nothing). `failure` is filled only then: a write that goes through
// allocates nothing.
bool writeAll(int fd, const void* bytes, size_t size, Failure& failure, long long at = kAtFilePosition);

// An output a run writes, opened at its start and cut only once it begins,
// so that a run refused before then leaves the file as it was. Only a
// regular file is kept, and opening never blocks (a FIFO with no reader
// would wait for one): the open is non-blocking, then looked at through its
// descriptor. With `followLink` false a symbolic link at the path itself is
// refused (an output the user did not name must not write elsewhere).
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Not begun: closed, and removed again if the open made it.
  ~OutputFile();

  // The file at `path`, made (0666 less the umask) when there is none, but
  // not cut. false with `failure`: the system's error or what is there instead.
  bool open(const std::string& path, bool followLink, Failure& failure);
  bool isOpen() const { return fd_ >= 0; }
  // Cut to nothing: a descriptor for writing from its start (close-on-exec,
  // blocking), now the caller's to close; or -1 with `failure`.
  int begin(Failure& failure);

 private:
  int fd_ = -1;
  std::string path_;
  bool made_ = false;
};

// "256 MiB", "64 KiB", "100 bytes": a limit as messages give it.
std::string sizeInWords(size_t bytes);

// Replacing `name`, a relative path with no "..", beneath `folder`: a new
// file beside it (see createBeside), renamed over it once written whole, so
// that a failed write leaves the old file as it was. Nothing on the way is
// followed if it is a symbolic link, and anything at `name` but a regular
// file (a link, a FIFO, a device) is refused untouched: an outside list of
// names can then neither write elsewhere nor block. A failure's reason
// begins with the path it concerns ("shots/a.png: ..."): `folder`, `name`,
// or for the rename the last part of `name`.
struct Replacement {
  int folder = -1;  // the folder `name` lies in
  int fd = -1;      // the new file, for writing; the writer closes it
  int lock = -1;    // the new file too, holding its lock until it is renamed
  std::string name, temporary;
};
// false with `failure` (nothing made).
bool beginReplacing(const std::string& folder, const std::string& name, Replacement& r, Failure& failure);
// Whether beginReplacing would go ahead, making nothing: false with its `failure`.
bool mayReplace(const std::string& folder, const std::string& name, Failure& failure);
// `written`: the new file is whole and closed; it is renamed over `name`.
// Otherwise it is removed, and the result is false; `failure` is filled
// only when the rename fails.
bool finishReplacing(Replacement& r, bool written, Failure& failure);
