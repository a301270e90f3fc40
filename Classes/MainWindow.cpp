#include "MainWindow.h"

#include "EAGLView.h"
#include "ImageTexture.h"
#include "UIScreen.h"
#include "UIWindow.h"
#include "ZindleAppDelegate.h"

namespace {

// What an offline run may ask of the view's frames: each one starts with the
// grid drawn over the whole surface, so where the grid is opaque and exactly
// covers the screen a frame shows nothing but the state at its own tick.
class GridFrames : public UIFrameSource {
 public:
  explicit GridFrames(const EAGLView& view) : view_(view) {}

  const NSTimer* frameTimer() const override { return view_.animationTimer.get(); }

  bool framesAreWhole() const override {
    const ImageTexture* grid = view_.background.get();
    return grid && grid->isOpaque() && grid->width() == view_.backingWidth &&
           grid->height() == view_.backingHeight && view_.backingWidth == UIScreen::kWidth &&
           view_.backingHeight == UIScreen::kHeight;
  }

 private:
  const EAGLView& view_;
};

}  // namespace

bool UIApplicationLoadMainInterface(UIMainInterface& interface, std::string& reason) {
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
