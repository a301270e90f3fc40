# Sound out of the speakers: the SDL2 audio device and the recording tap.
find_package(Threads REQUIRED)
find_package(SDL2 CONFIG QUIET)
if(TARGET SDL2::SDL2)
  set(ZINDLE_SDL2 SDL2::SDL2)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZINDLE_SDL2_PC REQUIRED IMPORTED_TARGET sdl2)
  set(ZINDLE_SDL2 PkgConfig::ZINDLE_SDL2_PC)
endif()

add_library(zindle_audio_sdl STATIC
  Platform/AudioSDL.cpp
  Platform/AudioRecorder.cpp
)
target_link_libraries(zindle_audio_sdl PUBLIC zindle_engine PRIVATE ${ZINDLE_SDL2} Threads::Threads ${CMAKE_DL_LIBS})
target_compile_options(zindle_audio_sdl PRIVATE -ffp-contract=off -fno-fast-math)

# Small programs for the device check in CI and for trying the sound by hand:
# hold a note on the real device, and measure a recording's pitch.
add_executable(zindle_holdnote tools/holdnote.cpp)
target_link_libraries(zindle_holdnote PRIVATE zindle_audio_sdl ${ZINDLE_SDL2})
add_executable(zindle_wavpitch tools/wavpitch.cpp)

if(ZINDLE_TESTS)
  add_executable(audio_tests
    tests/AudioQueueTest.cpp
    tests/AudioRecorderTest.cpp
    tests/AudioSDLDummyTest.cpp
    tests/AudioFixture.cpp
    tests/EngineFixture.cpp tests/EngineReset.cpp
  )
  target_compile_options(audio_tests PRIVATE -ffp-contract=off)
  target_link_libraries(audio_tests PRIVATE zindle_audio_sdl ${ZINDLE_SDL2} GTest::gtest_main)
  target_compile_definitions(audio_tests PRIVATE ZINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(audio_tests DISCOVERY_TIMEOUT 30)

  # Needs a real output (PulseAudio, PipeWire or ALSA): run by the device stage only.
  add_executable(audio_device_tests tests/AudioSDLTest.cpp tests/AudioFixture.cpp tests/EngineFixture.cpp tests/EngineReset.cpp)
  target_compile_options(audio_device_tests PRIVATE -ffp-contract=off)
  target_link_libraries(audio_device_tests PRIVATE zindle_audio_sdl ${ZINDLE_SDL2} GTest::gtest_main)
  target_compile_definitions(audio_device_tests PRIVATE ZINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(audio_device_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS device)
endif()

if(ZINDLE_BENCHMARKS)
  # A plain program: it needs a real device, so ctest never runs it.
  add_executable(audio_latency_bench bench/AudioLatencyBench.cpp)
  target_link_libraries(audio_latency_bench PRIVATE zindle_audio_sdl ${ZINDLE_SDL2})
endif()
