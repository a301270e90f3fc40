# The engine: no SDL, no GL. Exact arithmetic: never contract a*b+c into an fma.
add_library(zindle_engine STATIC
  Classes/RhythmEngine.cpp
  Platform/AudioQueue.cpp
  Platform/AudioOffline.cpp
  Platform/AudioSession.cpp
  Platform/Folders.cpp
  Platform/NSLog.cpp
  Platform/Foundation/AtomicFile.cpp
)
target_include_directories(zindle_engine PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Foundation)
target_compile_options(zindle_engine PRIVATE -ffp-contract=off -fno-fast-math)
target_compile_definitions(zindle_engine PRIVATE
  ZINDLE_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/Resources"
  ZINDLE_INSTALL_RESOURCES="${CMAKE_INSTALL_FULL_DATADIR}/zindle")

if(ZINDLE_TESTS)
  add_executable(engine_tests
    tests/RenderCallbackTest.cpp
    tests/PhaseAdvanceTest.cpp
    tests/WavLoadTest.cpp
    tests/SettingsFileTest.cpp
    tests/VoiceTest.cpp
    tests/ExactMathTest.cpp
    tests/EngineFixture.cpp tests/EngineReset.cpp
  )
  target_compile_options(engine_tests PRIVATE -ffp-contract=off)
  target_link_libraries(engine_tests PRIVATE zindle_engine GTest::gtest_main)
  target_compile_definitions(engine_tests PRIVATE ZINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(engine_tests DISCOVERY_TIMEOUT 30)
endif()

if(ZINDLE_BENCHMARKS)
  add_executable(render_bench bench/RenderBench.cpp)
  target_link_libraries(render_bench PRIVATE zindle_engine benchmark::benchmark)
  target_compile_definitions(render_bench PRIVATE ZINDLE_BENCH_RESOURCES="${CMAKE_SOURCE_DIR}/Resources")
endif()
