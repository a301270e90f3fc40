// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The command line: what a user may ask of the instrument when starting it.
//
// Implements: --scale N, --resources DIR, --documents DIR, --record FILE.wav,
// --headless SCRIPT, --take-link LINK, --shots DIR, --midi-api alsa|jack, --midi-port TEXT, --no-midi,
// --midi-out, --midi-out-mode mpe|plain, --record-midi FILE.mid,
// --default-settings, --voice NAME, --list-voices, --guides / --no-guides,
// --snap [SCALE[:ROOT]] / --snap off, --pitch-axis even[:OCTAVES]|linear,
// --tuning FILE.scl[,FILE.kbm] (read by readTuningFiles), the sound device's --audio sdl|jack,
// --list-devices, --device NAME and --buffer FRAMES (SDL's) and --no-connect (JACK's),
// the queue's --latency low|normal, --verbose (a window run's dropouts told at its end),
// --version and --help (-h), the usual GNU forms through
// getopt_long: --name=value, a unique abbreviation, "--" ending the options.
// Only the form of the words is checked here; whether the folders and files
// are usable is for start-up to find out.
// Leaves out: short options but -h, configuration files.
#pragma once

#include <optional>
#include <string>

#include "AudioQueue.h"
#include "MusicalScale.h"
#include "PlayingAids.h"

struct CommandLine {
  int scale = 0;                 // window pixels a point; 0: the largest whole factor that fits
  std::string resources;         // the folder holding Zindle.app/; empty: the default
  std::string documents;         // where the settings file lives; empty: the default
  std::string record;            // WAV file to write what is played; empty: none
  std::string headless;          // script to run without a display ("-": standard input; the link with
                                 // --take-link); empty: a window
  std::string takeLink;          // a shared take's link, played as --headless plays a script; empty: none
  std::string shots;             // the folder the script's screenshots go in; empty: the current one
  std::string recordScript;      // file to write the take to, as a script; empty: none
  std::string settings;          // settings file to start from, never written; empty: the user's
  std::string midiApi;           // "alsa" or "jack"; empty: the ALSA sequencer where there is one, else JACK
  std::string midiPort;          // connect the first MIDI source whose name contains this; empty: none
  bool noMidi = false;           // open no MIDI port
  bool midiOut = false;          // send what is played to MIDI ports of its own
  std::string midiOutMode;       // "mpe" or "plain"; empty: MPE
  std::string recordMidi;        // MIDI file to write what is played as; empty: none
  std::string audio = "sdl";     // the sound device: "sdl" or "jack"
  std::string device;            // SDL output to play through; empty: the default one
  int buffer = 0;                // SDL's device buffer, in frames; 0: kDefaultDeviceFrames
  bool noConnect = false;        // leave JACK's outputs unconnected
  bool defaultSettings = false;  // start from the defaults, keeping the old file as data.bak
  std::string voice;             // the voice to start from; empty: the settings file's
  bool listVoices = false;
  // The audio queue's buffers; unset: normal, or as a headless script says.
  std::optional<AudioLatency> latency;
  // The playing aids asked for; unset: as the window last had them (a
  // headless run: off). The last of --guides and --no-guides counts.
  std::optional<bool> guides;
  std::optional<bool> snap;
  MusicalScale snapScale;               // with snap on; --snap off keeps the scale kept
  std::optional<PitchAxisChoice> axis;  // unset: as the window last had it (a headless run: linear)
  std::string tuningScl;                // --tuning's scale file; empty: equal temperament
  std::string tuningKbm;                // and its keyboard mapping; empty: the default one
  Tuning tuning;                        // what readTuningFiles read from them
  bool listDevices = false;
  bool verbose = false;  // a window run tells at its end what it could not play in time
  bool help = false;
  bool version = false;
};

constexpr int kMaxScale = 16;

// false with a one-line `error` (no program name, no newline) on bad input.
bool parseCommandLine(int argc, const char* const argv[], CommandLine& out, std::string& error);

// Reads and checks --tuning's files into `line.tuning`; false with a
// one-line `error` naming the file.
bool readTuningFiles(CommandLine& line, std::string& error);

std::string usageText();    // what --help prints
std::string versionText();  // what --version prints

// The aids a run starts with: `kept` (the window's, or none) as the options change them.
PlayingAids startingAids(const CommandLine& line, PlayingAids kept);
