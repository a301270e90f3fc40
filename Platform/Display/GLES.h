// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// OpenGL ES 1.1 for the views, with the framebuffer-object extension.
//
// Implements: GLES/gl.h plus the twelve OES framebuffer-object entry points,
// which the GLES 1 library does not export: loadGLES fetches them once from
// the display backend. Each name is a macro for a pointer, so code reads as
// plain GL.
// Leaves out: every other extension.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#define ZINDLE_GLES_OES_FUNCTIONS(X)                                         \
  X(PFNGLISRENDERBUFFEROESPROC, glIsRenderbufferOES)                         \
  X(PFNGLBINDRENDERBUFFEROESPROC, glBindRenderbufferOES)                     \
  X(PFNGLDELETERENDERBUFFERSOESPROC, glDeleteRenderbuffersOES)               \
  X(PFNGLGENRENDERBUFFERSOESPROC, glGenRenderbuffersOES)                     \
  X(PFNGLRENDERBUFFERSTORAGEOESPROC, glRenderbufferStorageOES)               \
  X(PFNGLGETRENDERBUFFERPARAMETERIVOESPROC, glGetRenderbufferParameterivOES) \
  X(PFNGLISFRAMEBUFFEROESPROC, glIsFramebufferOES)                           \
  X(PFNGLBINDFRAMEBUFFEROESPROC, glBindFramebufferOES)                       \
  X(PFNGLDELETEFRAMEBUFFERSOESPROC, glDeleteFramebuffersOES)                 \
  X(PFNGLGENFRAMEBUFFERSOESPROC, glGenFramebuffersOES)                       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSOESPROC, glCheckFramebufferStatusOES)         \
  X(PFNGLFRAMEBUFFERRENDERBUFFEROESPROC, glFramebufferRenderbufferOES)

#define ZINDLE_GLES_DECLARE(type, name) extern type zindle_##name;
ZINDLE_GLES_OES_FUNCTIONS(ZINDLE_GLES_DECLARE)
#undef ZINDLE_GLES_DECLARE

#define glIsRenderbufferOES zindle_glIsRenderbufferOES
#define glBindRenderbufferOES zindle_glBindRenderbufferOES
#define glDeleteRenderbuffersOES zindle_glDeleteRenderbuffersOES
#define glGenRenderbuffersOES zindle_glGenRenderbuffersOES
#define glRenderbufferStorageOES zindle_glRenderbufferStorageOES
#define glGetRenderbufferParameterivOES zindle_glGetRenderbufferParameterivOES
#define glIsFramebufferOES zindle_glIsFramebufferOES
#define glBindFramebufferOES zindle_glBindFramebufferOES
#define glDeleteFramebuffersOES zindle_glDeleteFramebuffersOES
#define glGenFramebuffersOES zindle_glGenFramebuffersOES
#define glCheckFramebufferStatusOES zindle_glCheckFramebufferStatusOES
#define glFramebufferRenderbufferOES zindle_glFramebufferRenderbufferOES

// Fetches the entry points through `procAddress`; false (and nothing changed)
// when one is missing.
bool loadGLES(void* (*procAddress)(const char* name));

// The platform layer checks its own GL calls: ZINDLE_GL_BEGIN sets aside
// errors the caller's own drawing left (an incomplete framebuffer is allowed
// to be drawn to), ZINDLE_GL_CHECK logs any error since, once for each place,
// and carries on: a stray GL error must never stop the instrument.
// In a browser every glGetError waits for the GPU process, twice a frame: the
// page leaves the checks out, the desktop builds make them on the same code.
void glesDrain();
void glesCheck(const char* file, int line);
#ifdef __EMSCRIPTEN__
#define ZINDLE_GL_BEGIN() ((void)0)
#define ZINDLE_GL_CHECK() ((void)0)
#else
#define ZINDLE_GL_BEGIN() glesDrain()
#define ZINDLE_GL_CHECK() glesCheck(__FILE_NAME__, __LINE__)
#endif
