// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "GLES.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "NSLog.h"

// The macros would rename the definitions below; the pointers are defined
// under their own names.
#define ZINDLE_GLES_DEFINE(type, name) type zindle_##name = nullptr;
ZINDLE_GLES_OES_FUNCTIONS(ZINDLE_GLES_DEFINE)
#undef ZINDLE_GLES_DEFINE

static bool loaded = false;

bool loadGLES(void* (*procAddress)(const char* name)) {
  if (loaded) return true;
#define ZINDLE_GLES_PROBE(type, name) \
  if (!procAddress(#name)) return false;
  ZINDLE_GLES_OES_FUNCTIONS(ZINDLE_GLES_PROBE)
#undef ZINDLE_GLES_PROBE
#define ZINDLE_GLES_FETCH(type, name) zindle_##name = reinterpret_cast<type>(procAddress(#name));
  ZINDLE_GLES_OES_FUNCTIONS(ZINDLE_GLES_FETCH)
#undef ZINDLE_GLES_FETCH
  loaded = true;
  return true;
}

void glesDrain() {
  // GL keeps at most one error of each kind.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

static void sayError(GLenum error, const char* file, int line) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%x", error);
  say(std::string("GL error ") + code + " at " + file + ":" + std::to_string(line));
}

void glesCheck(const char* file, int line) {
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  // Once a place: a fault in a drawing path would otherwise repeat every frame.
  static std::set<std::pair<const char*, int>> reported;
  if (reported.insert({file, line}).second) sayError(error, file, line);
  glesDrain();
}
