// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Pictureless display: implements contexts that can be made and made current
// without any GL driver, for a headless run that no screenshot will look at
// (loading Mesa and its compiler takes longer than rendering a minute of
// sound). No driver context is ever current, so the GL dispatch library
// ignores every GL call and every query leaves its answer untouched; the
// framebuffer-object entry points are ours: names count up, nothing is
// stored, and a framebuffer reports itself complete, since a picture of
// nothing lacks nothing. The views run as usual and draw nothing.
// Leaves out: pixels, errors, everything a screenshot would need.
#include "DisplayPictureless.h"

#include <cstring>

#include "GLES.h"
#include "UIScreen.h"

namespace {

GLuint lastName = 0;

void genNames(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) names[i] = ++lastName;
}

struct EntryPoint {
  const char* name;
  void* function;
};

// Each with the exact type loadGLES casts it back to.
template <class Proc>
void* as(Proc f) {
  return reinterpret_cast<void*>(f);
}

const EntryPoint kEntryPoints[] = {
    {"glIsRenderbufferOES", as<PFNGLISRENDERBUFFEROESPROC>([](GLuint) -> GLboolean { return GL_FALSE; })},
    {"glBindRenderbufferOES", as<PFNGLBINDRENDERBUFFEROESPROC>([](GLenum, GLuint) {})},
    {"glDeleteRenderbuffersOES", as<PFNGLDELETERENDERBUFFERSOESPROC>([](GLsizei, const GLuint*) {})},
    {"glGenRenderbuffersOES", as<PFNGLGENRENDERBUFFERSOESPROC>(&genNames)},
    {"glRenderbufferStorageOES", as<PFNGLRENDERBUFFERSTORAGEOESPROC>([](GLenum, GLenum, GLsizei, GLsizei) {})},
    {"glGetRenderbufferParameterivOES", as<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>([](GLenum, GLenum, GLint*) {})},
    {"glIsFramebufferOES", as<PFNGLISFRAMEBUFFEROESPROC>([](GLuint) -> GLboolean { return GL_FALSE; })},
    {"glBindFramebufferOES", as<PFNGLBINDFRAMEBUFFEROESPROC>([](GLenum, GLuint) {})},
    {"glDeleteFramebuffersOES", as<PFNGLDELETEFRAMEBUFFERSOESPROC>([](GLsizei, const GLuint*) {})},
    {"glGenFramebuffersOES", as<PFNGLGENFRAMEBUFFERSOESPROC>(&genNames)},
    {"glCheckFramebufferStatusOES",
     as<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>([](GLenum) -> GLenum { return GL_FRAMEBUFFER_COMPLETE_OES; })},
    {"glFramebufferRenderbufferOES", as<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>([](GLenum, GLenum, GLenum, GLuint) {})},
};

class PicturelessDisplay : public DisplayBackend {
 public:
  void* createContext() override { return &lastName; }  // any token that is not null
  void destroyContext(void*) override {}
  bool makeCurrent(void*) override { return true; }
  void* procAddress(const char* name) override {
    for (const EntryPoint& e : kEntryPoints)
      if (std::strcmp(e.name, name) == 0) return e.function;
    return nullptr;
  }
  void show(const UIWindow&, bool) override {}
  PictureFit fit() const override { return fitPicture(UIScreen::kWidth, UIScreen::kHeight); }
};

}  // namespace

std::unique_ptr<DisplayBackend> makePicturelessDisplay() { return std::make_unique<PicturelessDisplay>(); }
