# Hardening: the audio thread under load, the render callback's real-time
# safety, the settings file's durability and, with clang, the fuzz targets.
find_package(Threads REQUIRED)

if(ZINDLE_TESTS)
  # Long runs of a real audio thread against a main thread hammering the real
  # views; the TSan stage runs it, the plain unit stage leaves it out.
  add_executable(audio_thread_stress_test tests/AudioThreadStressTest.cpp tests/EngineFixture.cpp tests/EngineReset.cpp tests/UIFixture.cpp)
  target_compile_options(audio_thread_stress_test PRIVATE -ffp-contract=off)
  target_link_libraries(audio_thread_stress_test PRIVATE zindle_ui zindle_engine GTest::gtest_main Threads::Threads)
  target_compile_definitions(audio_thread_stress_test PRIVATE ZINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(audio_thread_stress_test DISCOVERY_TIMEOUT 30 PROPERTIES LABELS stress TIMEOUT 600)

  add_executable(settings_durability_test tests/SettingsDurabilityTest.cpp tests/EngineFixture.cpp tests/EngineReset.cpp)
  target_compile_options(settings_durability_test PRIVATE -ffp-contract=off)
  target_link_libraries(settings_durability_test PRIVATE zindle_engine GTest::gtest_main)
  gtest_discover_tests(settings_durability_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

  # It replaces malloc and the lock calls, which every sanitizer replaces too.
  if(NOT ZINDLE_SANITIZE)
    add_executable(real_time_safety_test tests/RealTimeSafetyTest.cpp tests/EngineFixture.cpp tests/EngineReset.cpp)
    target_compile_options(real_time_safety_test PRIVATE -ffp-contract=off)
    target_link_libraries(real_time_safety_test PRIVATE zindle_engine GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS})
    gtest_discover_tests(real_time_safety_test DISCOVERY_TIMEOUT 30)
  endif()
endif()

# The fuzz targets' entry points, run once over their seed corpora (which
# keep every crash ever found, as regression-*) by a plain driver: an
# ordinary test in every build, sanitizers included.
set(ZINDLE_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
if(ZINDLE_TESTS)
  foreach(target WavLoadFuzz SettingsFuzz)
    add_executable(${target}Replay fuzz/${target}.cpp fuzz/FuzzSupport.cpp tests/EngineReset.cpp fuzz/ReplayMain.cpp)
    target_compile_options(${target}Replay PRIVATE -ffp-contract=off)
    target_link_libraries(${target}Replay PRIVATE zindle_engine)
    add_test(NAME ${target}.corpus
             COMMAND ${target}Replay ${ZINDLE_FUZZ_DIR}/corpus/${target})
  endforeach()
  if(TARGET zindle_script)
    add_executable(ScriptFuzzReplay fuzz/ScriptFuzz.cpp fuzz/FuzzSupport.cpp tests/EngineReset.cpp fuzz/ReplayMain.cpp)
    target_link_libraries(ScriptFuzzReplay PRIVATE zindle_script zindle_engine)
    add_test(NAME ScriptFuzz.corpus
             COMMAND ScriptFuzzReplay ${ZINDLE_FUZZ_DIR}/corpus/ScriptFuzz)
  endif()
endif()

# The fuzz targets themselves: clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, over a copy of the engine built with coverage.
option(ZINDLE_FUZZ "build the libFuzzer targets (clang only)" OFF)
if(ZINDLE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZINDLE_FUZZ needs clang (for instance -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  set(fuzzSanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  get_target_property(engineSources zindle_engine SOURCES)
  get_target_property(engineDefinitions zindle_engine COMPILE_DEFINITIONS)
  get_target_property(engineIncludes zindle_engine INCLUDE_DIRECTORIES)
  add_library(zindle_engine_fuzz STATIC ${engineSources} Platform/Script.cpp fuzz/FuzzSupport.cpp tests/EngineReset.cpp)
  target_include_directories(zindle_engine_fuzz PUBLIC ${engineIncludes})
  target_compile_definitions(zindle_engine_fuzz PRIVATE ${engineDefinitions})
  target_compile_options(zindle_engine_fuzz PRIVATE -ffp-contract=off -fno-fast-math -fsanitize=fuzzer-no-link ${fuzzSanitizers})
  target_link_options(zindle_engine_fuzz PUBLIC ${fuzzSanitizers})
  foreach(target WavLoadFuzz SettingsFuzz ScriptFuzz)
    add_executable(${target} fuzz/${target}.cpp)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fsanitize=fuzzer ${fuzzSanitizers})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE zindle_engine_fuzz)
  endforeach()
endif()
