// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Headless display: implements OpenGL ES 1.1 contexts on EGL's surfaceless
// Mesa platform with no window surface (made current with EGL_NO_SURFACE; the
// views draw into framebuffer objects), so no X server or Wayland is needed.
// Leaves out: showing anything (screenshots come from the compositor).
#include "DisplayHeadless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

#include "UIScreen.h"

namespace {

class HeadlessDisplay : public DisplayBackend {
 public:
  explicit HeadlessDisplay(EGLDisplay display) : display_(display) {}
  // The EGL display itself stays initialised until the process ends:
  // terminating it unloads the driver, whose one-time start-up allocations
  // would then be reported as leaks, and a later open finds it ready.
  ~HeadlessDisplay() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

  void* createContext() override {
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    return context == EGL_NO_CONTEXT ? nullptr : context;
  }
  void destroyContext(void* context) override { eglDestroyContext(display_, context); }
  bool makeCurrent(void* context) override {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context ? context : EGL_NO_CONTEXT);
  }
  void* procAddress(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
  void show(const UIWindow&, bool) override {}
  PictureFit fit() const override { return fitPicture(UIScreen::kWidth, UIScreen::kHeight); }

 private:
  EGLDisplay display_;
};

bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  std::string all = std::string(" ") + list + " ";
  return all.find(std::string(" ") + name + " ") != std::string::npos;
}

}  // namespace

std::unique_ptr<DisplayBackend> makeHeadlessDisplay(std::string& reason) {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    reason = "EGL has no surfaceless platform (Mesa's EGL_MESA_platform_surfaceless)";
    return nullptr;
  }
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = getPlatformDisplay
                           ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    reason = "cannot open the surfaceless EGL display";
    return nullptr;
  }
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!hasExtension(extensions, "EGL_KHR_surfaceless_context") ||
      !hasExtension(extensions, "EGL_KHR_no_config_context")) {
    eglTerminate(display);
    reason = "the EGL display cannot make contexts without a surface";
    return nullptr;
  }
  return std::make_unique<HeadlessDisplay>(display);
}
