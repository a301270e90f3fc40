# The instrument on screen: the UI platform layer (views, touches, EAGL, the
# two display backends, the compositor, image textures, timers, input) and
# the two views that draw, play and set the voice.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZINDLE_UI_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(ZINDLE_UI_EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(ZINDLE_UI_GLES1 REQUIRED IMPORTED_TARGET glesv1_cm)
find_package(PNG REQUIRED)

add_library(zindle_ui STATIC
  Platform/UIView.cpp
  Platform/UITouch.cpp
  Platform/UIWindow.cpp
  Platform/UIScreen.cpp
  Platform/UIImage.cpp
  Platform/PNGFile.cpp
  Platform/GLES.cpp
  Platform/EAGL.cpp
  Platform/ImageTexture.cpp
  Platform/Display.cpp
  Platform/DisplayHeadless.cpp
  Platform/DisplayWindow.cpp
  Platform/Compositor.cpp
  Platform/NSTimer.cpp
  Platform/SDLInput.cpp
  Classes/EAGLView.cpp
  Classes/PropertiesView.cpp
)
target_include_directories(zindle_ui PUBLIC ${CMAKE_SOURCE_DIR})
# Blending the overlay over every frame is the compositor's hot loop.
set_source_files_properties(Platform/Compositor.cpp PROPERTIES COMPILE_OPTIONS -O3)
# The touch and slider arithmetic must round exactly as written.
target_compile_options(zindle_ui PRIVATE -ffp-contract=off -fno-fast-math)
target_link_libraries(zindle_ui
  PUBLIC zindle_engine PkgConfig::ZINDLE_UI_GLES1
  PRIVATE PkgConfig::ZINDLE_UI_SDL2 PkgConfig::ZINDLE_UI_EGL PNG::PNG)

if(ZINDLE_TESTS)
  add_executable(ui_tests
    tests/UITestMain.cpp
    tests/UIFixture.cpp
    tests/EngineFixture.cpp tests/EngineReset.cpp
    tests/ViewTreeTest.cpp
    tests/TimerTest.cpp
    tests/ImageTextureTest.cpp
    tests/EAGLViewDrawTest.cpp
    tests/TouchPerformanceTest.cpp
    tests/PropertiesViewTest.cpp
    tests/CompositorTest.cpp
  )
  target_compile_options(ui_tests PRIVATE -ffp-contract=off)
  target_link_libraries(ui_tests PRIVATE zindle_ui GTest::gtest PkgConfig::ZINDLE_UI_SDL2)
  gtest_discover_tests(ui_tests DISCOVERY_TIMEOUT 30 DISCOVERY_MODE PRE_TEST)
endif()

if(ZINDLE_BENCHMARKS)
  add_executable(ui_bench bench/DrawViewBench.cpp tests/UIFixture.cpp)
  target_link_libraries(ui_bench PRIVATE zindle_ui benchmark::benchmark)
endif()

# The instrument on a real window with no sound: for trying it by hand and for
# the window stage of CI (tools/ci/40-ui-window.sh).
add_executable(zindle_uidemo tools/uidemo.cpp)
target_link_libraries(zindle_uidemo PRIVATE zindle_ui PkgConfig::ZINDLE_UI_SDL2)
