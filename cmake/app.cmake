# The application: main, the delegate, our UIApplicationMain, the command
# line and the scripted headless runner; its install; its tests.

# The script parser stands alone (no SDL, no GL) so that it can be fuzzed.
add_library(zindle_script STATIC Platform/Script.cpp)
target_include_directories(zindle_script PUBLIC ${CMAKE_SOURCE_DIR})

add_library(zindle_app STATIC
  Classes/ZindleAppDelegate.cpp
  Platform/UIApplication.cpp
  Platform/CommandLine.cpp
  Platform/HeadlessRunner.cpp
)
target_include_directories(zindle_app PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(zindle_app PRIVATE ZINDLE_VERSION="${PROJECT_VERSION}")
target_link_libraries(zindle_app PUBLIC zindle_script zindle_ui zindle_audio_sdl zindle_engine PRIVATE ${ZINDLE_SDL2})

add_executable(zindle main.cpp)
target_link_libraries(zindle PRIVATE zindle_app)

if(ZINDLE_TESTS)
  add_executable(script_tests tests/ScriptTest.cpp)
  target_link_libraries(script_tests PRIVATE zindle_script GTest::gtest_main)
  gtest_discover_tests(script_tests DISCOVERY_TIMEOUT 30)
endif()

if(ZINDLE_TESTS)
  # The whole application in-process on the headless display, and the
  # zindle binary run as a user would.
  add_executable(app_tests
    tests/AppTestMain.cpp
    tests/AppFixture.cpp
    tests/AppLifecycleTest.cpp
    tests/CommandLineTest.cpp
    tests/HeadlessRunTest.cpp
    tests/EngineFixture.cpp
    tests/UIFixture.cpp
  )
  target_compile_options(app_tests PRIVATE -ffp-contract=off)
  target_link_libraries(app_tests PRIVATE zindle_app GTest::gtest)
  target_compile_definitions(app_tests PRIVATE
    ZINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZINDLE_BINARY="$<TARGET_FILE:zindle>")
  add_dependencies(app_tests zindle)
  gtest_discover_tests(app_tests DISCOVERY_TIMEOUT 30)
endif()

# For the CI check in a real window: closes a window as a window manager would.
find_package(X11 QUIET)
if(X11_FOUND)
  add_executable(zindle_xclose tools/xclose.cpp)
  target_link_libraries(zindle_xclose PRIVATE X11::X11)
endif()
