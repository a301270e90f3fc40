# The application: main, the delegate, our UIApplicationMain, the command
# line and the scripted headless runner.

# The script parser stands alone (no SDL, no GL) so that it can be fuzzed.
add_library(zindle_script STATIC Platform/Script.cpp)
target_include_directories(zindle_script PUBLIC ${CMAKE_SOURCE_DIR})

if(ZINDLE_TESTS)
  add_executable(script_tests tests/ScriptTest.cpp)
  target_link_libraries(script_tests PRIVATE zindle_script GTest::gtest_main)
  gtest_discover_tests(script_tests DISCOVERY_TIMEOUT 30)
endif()
