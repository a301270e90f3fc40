# Hardening: the audio thread under load, the render callback's real-time
# safety, the settings file's durability and, with clang, the fuzz targets.
find_package(Threads REQUIRED)

if(ZINDLE_TESTS)
  # Long runs of a real audio thread against a hammering main thread; the
  # TSan stage runs it, the plain unit stage leaves it out.
  add_executable(audio_thread_stress_test tests/AudioThreadStressTest.cpp tests/EngineFixture.cpp)
  target_compile_options(audio_thread_stress_test PRIVATE -ffp-contract=off)
  target_link_libraries(audio_thread_stress_test PRIVATE zindle_engine GTest::gtest_main Threads::Threads)
  target_compile_definitions(audio_thread_stress_test PRIVATE ZINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(audio_thread_stress_test DISCOVERY_TIMEOUT 30 PROPERTIES LABELS stress TIMEOUT 600)

  add_executable(settings_durability_test tests/SettingsDurabilityTest.cpp tests/EngineFixture.cpp)
  target_compile_options(settings_durability_test PRIVATE -ffp-contract=off)
  target_link_libraries(settings_durability_test PRIVATE zindle_engine GTest::gtest_main)
  gtest_discover_tests(settings_durability_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

  # It replaces malloc and the lock calls, which every sanitizer replaces too.
  if(NOT ZINDLE_SANITIZE)
    add_executable(real_time_safety_test tests/RealTimeSafetyTest.cpp tests/EngineFixture.cpp)
    target_compile_options(real_time_safety_test PRIVATE -ffp-contract=off)
    target_link_libraries(real_time_safety_test PRIVATE zindle_engine GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS})
    gtest_discover_tests(real_time_safety_test DISCOVERY_TIMEOUT 30)
  endif()
endif()
