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
    tests/EngineFixture.cpp tests/EngineReset.cpp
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

# The desktop icon, drawn from the shipped art at build time.
add_executable(zindle_makeicon tools/makeicon.cpp)
target_link_libraries(zindle_makeicon PRIVATE zindle_ui)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/zindle.png
  COMMAND zindle_makeicon ${CMAKE_SOURCE_DIR}/Resources/Zindle.app ${CMAKE_BINARY_DIR}/zindle.png
  DEPENDS zindle_makeicon ${CMAKE_SOURCE_DIR}/Resources/Zindle.app/ZindleGrid.png
          ${CMAKE_SOURCE_DIR}/Resources/Zindle.app/scope.png
  COMMENT "Drawing the desktop icon")
add_custom_target(zindle_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/zindle.png)

# Installed, the binary finds its resources in ../share/zindle beside it.
install(TARGETS zindle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY Resources/Zindle.app DESTINATION ${CMAKE_INSTALL_DATADIR}/zindle)
install(FILES data/zindle.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/zindle.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)

if(ZINDLE_TESTS)
  add_test(NAME Golden.OutputsAreUnchanged
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/golden-test.sh $<TARGET_FILE:zindle>)
  add_test(NAME AppInstall.TheInstalledBinaryFindsItsResources
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install-test.sh ${CMAKE_BINARY_DIR})
endif()

if(ZINDLE_BENCHMARKS)
  add_executable(app_bench bench/HeadlessRunBench.cpp)
  target_link_libraries(app_bench PRIVATE benchmark::benchmark)
  target_compile_definitions(app_bench PRIVATE
    ZINDLE_BINARY="$<TARGET_FILE:zindle>"
    ZINDLE_BENCH_RESOURCES="${CMAKE_SOURCE_DIR}/Resources")
  add_dependencies(app_bench zindle)
endif()
if(ZINDLE_BENCHMARKS AND ZINDLE_TESTS)
  add_test(NAME HeadlessRunBench COMMAND app_bench)
  set_tests_properties(HeadlessRunBench PROPERTIES LABELS bench)
endif()
