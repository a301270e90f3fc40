// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// zindle_midiphrase: plays a phrase of notes into a MIDI port, as a keyboard
// would: for trying the instrument's MIDI input by hand and for the MIDI
// stage of CI.
//
//   zindle_midiphrase alsa|jack PORT-TEXT HOLD-MS GAP-MS NOTE...
//
// Connects to the first MIDI destination whose name contains PORT-TEXT
// (waiting up to five seconds for one to appear, then a quarter of a second
// for the connection to take), then plays each note
// (0-127, velocity 100) for HOLD-MS milliseconds and leaves GAP-MS of silence
// after it. Exit status 0, 1 when no such port is found, 2 on bad arguments.
#include <RtMidi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned char kNoteOn = 0x90, kNoteOff = 0x80, kVelocity = 100;
constexpr int kWaitForPortMs = 5000;
// A new connection takes effect some process cycles later (JACK), or once the
// receiving client has seen the subscription (ALSA): a first note sent at
// once may not arrive.
constexpr int kSettleMs = 250;

bool number(const char* text, long top, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return *text && !*end && out >= 0 && out <= top;
}

void report(RtMidiError::Type, const std::string& text, void*) {
  std::fprintf(stderr, "zindle_midiphrase: %s\n", text.c_str());
}

// The first destination whose name holds `text`, waiting for it to appear.
bool connect(RtMidiOut& out, const std::string& text) {
  const auto giveUp = Clock::now() + milliseconds(kWaitForPortMs);
  do {
    for (unsigned i = 0; i < out.getPortCount(); ++i) {
      if (out.getPortName(i).find(text) == std::string::npos) continue;
      out.openPort(i, "phrase");
      return out.isPortOpen();
    }
    std::this_thread::sleep_for(milliseconds(100));
  } while (Clock::now() < giveUp);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  long hold = 0, gap = 0;
  std::vector<unsigned char> notes;
  bool good = argc >= 6 && (std::string(argv[1]) == "alsa" || std::string(argv[1]) == "jack") &&
              number(argv[3], 60000, hold) && number(argv[4], 60000, gap);
  for (int i = 5; good && i < argc; ++i) {
    long note = 0;
    good = number(argv[i], 127, note);
    notes.push_back((unsigned char)note);
  }
  if (!good) {
    std::fprintf(stderr, "usage: zindle_midiphrase alsa|jack PORT-TEXT HOLD-MS GAP-MS NOTE...\n");
    return 2;
  }
  try {
    RtMidiOut out(std::string(argv[1]) == "alsa" ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, "zindle_midiphrase");
    out.setErrorCallback(&report);
    if (!connect(out, argv[2])) {
      std::fprintf(stderr, "zindle_midiphrase: no MIDI port's name contains '%s'\n", argv[2]);
      return 1;
    }
    std::this_thread::sleep_for(milliseconds(kSettleMs));
    auto at = Clock::now();
    for (unsigned char note : notes) {
      std::vector<unsigned char> on{kNoteOn, note, kVelocity}, off{kNoteOff, note, 0};
      out.sendMessage(&on);
      at += milliseconds(hold);
      std::this_thread::sleep_until(at);
      out.sendMessage(&off);
      at += milliseconds(gap);
      std::this_thread::sleep_until(at);
    }
    // JACK sends from its process thread: give the last message a few cycles.
    std::this_thread::sleep_for(milliseconds(100));
  } catch (const RtMidiError& e) {
    std::fprintf(stderr, "zindle_midiphrase: %s\n", e.getMessage().c_str());
    return 1;
  }
  return 0;
}
