// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MainWindow.h"

#include "EAGLView.h"
#include "ImageTexture.h"
#include "RhythmEngine.h"
#include "UIScreen.h"
#include "UIWindow.h"
#include "VoiceLibrary.h"
#include "ZindleAppDelegate.h"

namespace {

// What a run may ask of the view's frames: each one starts with the grid
// drawn over the whole surface, so where the grid is opaque and exactly
// covers the screen a frame shows nothing but the state at its own tick.
class GridFrames : public UIFrameSource {
 public:
  explicit GridFrames(const EAGLView& view) : view_(view) {}

  const NSTimer* frameTimer() const override { return view_.animationTimer.get(); }

  bool framesAreWhole() const override {
    const ImageTexture* grid = view_.background.get();
    return grid && grid->isOpaque() && grid->width() == view_.backingWidth && grid->height() == view_.backingHeight &&
           view_.backingWidth == UIScreen::kWidth && view_.backingHeight == UIScreen::kHeight;
  }

  // The title, the surface's size, the guides, the words over the picture
  // and the trace rows are all a frame draws besides the fixed images.
  bool frameWouldChange() const override {
    const DrawnFrame& last = view_.drawnFrame;
    if (!last.drawn || last.title != view_.title || last.width != view_.backingWidth ||
        last.height != view_.backingHeight || !view_.guidesAsDrawn() || last.hint != view_.hint ||
        last.message != view_.messageShown())
      return true;
    if (!view_.scopeTexture) return false;
    for (int32_t i = EAGLView::kFirstTraceRow; i < view_.traceRowEnd(); ++i)
      if (scope[i] != last.rows[size_t(i)]) return true;
    return false;
  }

 private:
  const EAGLView& view_;
};

bool loadMainWindow(UIMainInterface& interface, std::string& reason) {
  auto window = std::make_shared<UIWindow>();
  auto glView = std::make_shared<EAGLView>();
  const NSCoder coder{UIScreen::mainScreen()->bounds()};
  if (!glView->initWithCoder(&coder)) {
    reason = "cannot make an OpenGL ES 1.1 context for the instrument view";
    return false;
  }
  window->addSubview(glView);
  auto delegate = std::make_unique<ZindleAppDelegate>();
  delegate->setWindow(window);
  delegate->setGlView(glView);
  // Visible at launch: the first layout builds the view's framebuffer.
  window->makeKeyAndVisible();
  interface.window = window.get();
  interface.frames = std::make_unique<GridFrames>(*glView);
  interface.delegate = std::move(delegate);
  return true;
}

std::vector<std::string> voiceNames() {
  std::vector<std::string> names;
  for (const Voice& voice : readVoices()) names.push_back(voice.name);
  return names;
}

}  // namespace

const UIMainInterfaceFile kMainWindow{loadMainWindow, voiceNames, kSettingsBytes};
