// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The command line: each option in both spellings, and a clear line for
// every kind of mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

// Hands word lists to parseCommandLine as a shell would and checks the fields it fills, the
// playing aids startingAids makes of them, and the wording of errors. The helper puts a program
// name first, as argv has one, and takes the words by value so that the case tables stay as they
// are. Each parse gets a new CommandLine, so no value left by an earlier one can pass for a
// result. Two tests hold what is accepted and the last what is refused; several limits show only
// when the two are read together.
bool parse(std::vector<const char*> words, CommandLine& line, std::string& error) {
  words.insert(words.begin(), "zindle");
  return parseCommandLine(int(words.size()), words.data(), line, error);
}

TEST(CommandLineTest, ReadsEveryOptionInBothSpellings) {
  CommandLine line;
  std::string error;
  // Mixes the two spellings in one call, the value as the next word and the value after an equals
  // sign, so that a value taken wrongly would shift the options after it.
  ASSERT_TRUE(
      parse({"--scale", "3", "--resources", "/r", "--documents=/d", "--record", "out.wav", "--headless=play.txt"}, line,
            error))
      << error;
  EXPECT_EQ(line.scale, 3);
  EXPECT_EQ(line.resources, "/r");
  EXPECT_EQ(line.documents, "/d");
  EXPECT_EQ(line.record, "out.wav");
  EXPECT_EQ(line.headless, "play.txt");
  // From here on, fields this command line never mentioned: they have to keep their defaults.
  EXPECT_FALSE(line.help);
  EXPECT_EQ(line.buffer, 0) << "SDL's own default";
  EXPECT_EQ(line.audio, "sdl");

  CommandLine sound;
  // The shell has already removed any quotes, so a device name with a space arrives as one word.
  ASSERT_TRUE(parse({"--device", "Null Output", "--buffer=1024", "--list-devices", "--default-settings", "--verbose"},
                    sound, error))
      << error;
  EXPECT_EQ(sound.device, "Null Output");
  EXPECT_EQ(sound.buffer, 1024);
  EXPECT_TRUE(sound.listDevices);
  EXPECT_TRUE(sound.defaultSettings);
  EXPECT_TRUE(sound.verbose);
  EXPECT_FALSE(line.verbose);
  // Tested as unset rather than as Normal: no --latency has to be distinguishable from --latency
  // normal, or a script's own choice couldn't count.
  EXPECT_FALSE(sound.latency) << "the script's, else normal";
  for (const char* word : {"low", "normal"}) {
    CommandLine queue;
    ASSERT_TRUE(parse({"--latency", word, "--audio=jack"}, queue, error)) << error;
    // The std::string makes this compare the text; two char pointers would compare addresses.
    EXPECT_EQ(queue.latency, std::string(word) == "low" ? AudioLatency::Low : AudioLatency::Normal);
  }

  CommandLine midi;
  ASSERT_TRUE(parse({"--midi-api", "jack", "--midi-port=Keystation 49"}, midi, error)) << error;
  EXPECT_EQ(midi.midiApi, "jack");
  EXPECT_EQ(midi.midiPort, "Keystation 49");
  EXPECT_FALSE(midi.noMidi);
  CommandLine jack;
  // Listing devices is accepted with JACK, while --device and --buffer are refused with it in the
  // last test.
  ASSERT_TRUE(parse({"--audio=jack", "--no-connect", "--list-devices"}, jack, error)) << error;
  EXPECT_EQ(jack.audio, "jack");
  EXPECT_TRUE(jack.noConnect);
  CommandLine none;
  ASSERT_TRUE(parse({"--no-midi"}, none, error)) << error;
  EXPECT_TRUE(none.noMidi);
  CommandLine out;
  // The mode is accepted because --midi-out or --record-midi goes with it; on its own it is
  // refused below.
  ASSERT_TRUE(parse({"--midi-out", "--midi-out-mode=plain", "--record-midi", "take.mid"}, out, error)) << error;
  EXPECT_TRUE(out.midiOut);
  EXPECT_EQ(out.midiOutMode, "plain");
  EXPECT_EQ(out.recordMidi, "take.mid");
  CommandLine piped;
  // A lone dash counts as a value here, although words such as -s are read as options.
  ASSERT_TRUE(parse({"--headless", "-", "--shots", "out"}, piped, error)) << error;
  EXPECT_EQ(piped.headless, "-") << "standard input";
  EXPECT_EQ(piped.shots, "out");

  CommandLine voices;
  ASSERT_TRUE(parse({"--voice", "voice 10", "--list-voices"}, voices, error)) << error;
  EXPECT_EQ(voices.voice, "voice 10");
  EXPECT_TRUE(voices.listVoices);

  CommandLine bare;
  ASSERT_TRUE(parse({}, bare, error));
  // 0 lies outside the 1 to 16 that --scale accepts, so it can only mean that none was given.
  EXPECT_EQ(bare.scale, 0) << "no --scale: the largest that fits";
  EXPECT_TRUE(bare.headless.empty());

  CommandLine shortened;
  // --sca fits --scale alone, whereas --s would also fit --settings, --shots and --snap and is
  // refused below.
  ASSERT_TRUE(parse({"--sca", "2", "--"}, shortened, error)) << error;
  EXPECT_EQ(shortened.scale, 2) << "a unique abbreviation, and -- closing the options";

  CommandLine aids;
  // The value of --snap is optional, so the parser has to decide whether the next word belongs to
  // it. Here minor:F# does, and F# is 6 semitones above C.
  ASSERT_TRUE(parse({"--guides", "--snap", "minor:F#", "--headless", "p.txt"}, aids, error)) << error;
  EXPECT_EQ(aids.guides, true);
  EXPECT_EQ(aids.snap, true);
  EXPECT_EQ(aids.snapScale, (MusicalScale{ScaleKind::Minor, 6}));
  EXPECT_EQ(aids.headless, "p.txt") << "the scale was --snap's, the next option its own";
  // The aids in force before the command line is applied. They differ from a default MusicalScale,
  // so the cases below show whether a scale was kept or replaced.
  const PlayingAids kept{true, false, MusicalScale{ScaleKind::Blues, 3}, {}, {}};
  struct Start {
    std::vector<const char*> words;
    PlayingAids aids;
  };
  // No option keeps everything. A bare --snap turns snapping on with the default scale, not the
  // kept blues one, and doesn't take a following --guides as its scale. major:D gives 2, D being
  // two semitones above C. Snapping turned off keeps the old scale, and of --guides and
  // --no-guides the later wins.
  const Start starts[] = {
      {{}, kept},
      {{"--snap"}, {true, true, MusicalScale{}, {}, {}}},
      {{"--snap=major:D", "--no-guides"}, {false, true, MusicalScale{ScaleKind::Major, 2}, {}, {}}},
      {{"--snap", "--guides"}, {true, true, MusicalScale{}, {}, {}}},
      {{"--snap", "off"}, kept},
      {{"--snap=off", "--guides", "--no-guides"}, {false, false, kept.scale, {}, {}}},
  };
  for (const Start& s : starts) {
    CommandLine line;
    ASSERT_TRUE(parse(s.words, line, error)) << error;
    // The first case has no words, so words[0] may not be read for it.
    EXPECT_EQ(startingAids(line, kept), s.aids) << (s.words.empty() ? "none" : s.words[0]);
  }

  CommandLine asks;
  // Both requests are recorded, so the first doesn't end the parsing.
  ASSERT_TRUE(parse({"--version", "--help"}, asks, error));
  EXPECT_TRUE(asks.version);
  EXPECT_TRUE(asks.help);
  EXPECT_NE(usageText().find("--headless SCRIPT"), std::string::npos);
  EXPECT_NE(usageText().find("--shots DIR"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix.
  EXPECT_EQ(versionText().rfind("zindle ", 0), 0u);
}

TEST(CommandLineTest, ReadsThePitchAxisAndTheTuningsFiles) {
  struct Case {
    std::vector<const char*> words;
    PitchAxisChoice axis;
    const char *scl, *kbm;
  };
  // Without a number even means 4, and 10 is the highest accepted, 11 being refused below. When
  // the axis is given twice the later one wins whole: linear after even:1 is back at 4, not 1. In
  // the last row the comma inside my,dir belongs to the folder's name, so the files can't be split
  // at the first comma but only at the one after .scl.
  const Case cases[] = {
      {{"--pitch-axis", "even"}, {true, 4}, "", ""},
      {{"--pitch-axis=even:10"}, {true, 10}, "", ""},
      {{"--pitch-axis", "even:1", "--pitch-axis", "linear"}, {false, 4}, "", ""},
      {{"--tuning", "19.scl"}, {false, 4}, "19.scl", ""},
      {{"--tuning=my,dir/just.scl,white keys.kbm"}, {false, 4}, "my,dir/just.scl", "white keys.kbm"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse(c.words, line, error)) << error;
    EXPECT_EQ(startingAids(line, PlayingAids{}).axis, c.axis) << c.words[1];
    EXPECT_EQ(line.tuningScl, c.scl);
    EXPECT_EQ(line.tuningKbm, c.kbm);
  }
}

TEST(CommandLineTest, RefusesMistakesWithOneLine) {
  // Has to live as long as the cases, which keep a pointer to its characters. The error is
  // expected to quote only the beginning of these 200 digits, followed by dots.
  const std::string kLongValue(200, '9');
  struct Case {
    std::vector<const char*> words;
    // A piece of the expected error, not all of it, so the wording around it can change.
    const char* says;
  };
  // Ranges are tried just outside each end: 0 and 17 for --scale, 63 and 4097 for --buffer. A
  // following option isn't taken as a value, so --record before --headless lacks one, yet -1 after
  // --scale is read as a value and fails on its range. After -- even --scale is a plain argument.
  // Options that exclude each other are tried in both orders, as the refusal mustn't depend on
  // which came first. In a.scl,.kbm the second file has an ending but no name.
  const Case cases[] = {
      {{"--loud"}, "unknown option '--loud'"},
      {{"-s", "2"}, "unknown option '-s'"},
      {{"-xh"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--re", "x"}, "option '--re' is ambiguous: --resources, --record, --record-script or --record-midi"},
      {{"--s=2"}, "option '--s' is ambiguous: --scale, --settings, --shots or --snap"},
      {{"--ver"}, "option '--ver' is ambiguous: --version or --verbose"},
      {{"--de", "x"}, "--default-settings or --device"},
      {{"--scale", kLongValue.c_str()}, "not '9999999999999999999999999999999999999999'..."},
      {{"play.txt"}, "unexpected argument 'play.txt'"},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale="}, "--scale needs a value"},
      {{"--scale", "0"}, "from 1 to 16, not '0'"},
      {{"--scale", "17"}, "from 1 to 16, not '17'"},
      {{"--scale", "2x"}, "from 1 to 16, not '2x'"},
      {{"--scale", "-1"}, "from 1 to 16, not '-1'"},
      {{"--record", "take.mp3"}, "ending in .wav"},
      {{"--buffer", "63"}, "from 64 to 4096, not '63'"},
      {{"--buffer", "4097"}, "from 64 to 4096, not '4097'"},
      {{"--buffer", "256k"}, "not '256k'"},
      {{"--latency", "fast"}, "--latency takes low or normal, not 'fast'"},
      {{"--latency"}, "--latency needs a value"},
      {{"--device"}, "--device needs a value"},
      {{"--record", "--headless", "p.txt"}, "--record needs a value"},
      {{"--headless"}, "--headless needs a value"},
      {{"--documents", ""}, "--documents needs a value"},
      {{"--", "--scale", "2"}, "unexpected argument '--scale'"},
      {{"--midi-api", "coremidi"}, "alsa or jack, not 'coremidi'"},
      {{"--midi-api=ALSA"}, "alsa or jack, not 'ALSA'"},
      {{"--midi-port"}, "--midi-port needs a value"},
      {{"--no-midi", "--midi-port", "Keys"}, "--no-midi cannot go with"},
      {{"--midi-api=jack", "--no-midi"}, "--no-midi cannot go with"},
      {{"--record-midi", "take.txt"}, "ending in .mid, not 'take.txt'"},
      {{"--midi-out-mode", "mpe2"}, "--midi-out-mode takes mpe or plain, not 'mpe2'"},
      {{"--midi-out-mode", "plain"}, "--midi-out-mode is for --midi-out or --record-midi"},
      {{"--midi-out", "--headless", "p.txt"}, "--midi-out is for a window run"},
      {{"--snap", "dorian"}, "not 'dorian'"},
      {{"--snap=major:H"}, "not 'major:H'"},
      {{"--snap="}, "--snap needs a value"},
      {{"--guides=yes"}, "--guides"},
      {{"--audio", "pulse"}, "sdl or jack, not 'pulse'"},
      {{"--audio", "jack", "--device", "Null Output"}, "--device and --buffer are for SDL's output"},
      {{"--buffer=256", "--audio=jack"}, "--device and --buffer are for SDL's output"},
      {{"--no-connect"}, "--no-connect is for --audio jack"},
      {{"--voice"}, "--voice needs a value"},
      {{"--voice", "buzz", "--settings", "take.data"}, "--voice cannot go with --settings"},
      {{"--default-settings", "--voice=buzz"}, "--voice cannot go with --default-settings"},
      {{"--pitch-axis", "log"}, "not 'log'"},
      {{"--pitch-axis", "even:0"}, "not 'even:0'"},
      {{"--pitch-axis", "even:11"}, "not 'even:11'"},
      {{"--pitch-axis", "even:"}, "not 'even:'"},
      {{"--pitch-axis", "even4"}, "not 'even4'"},
      {{"--tuning", "scale.txt"}, "FILE.scl[,FILE.kbm], not 'scale.txt'"},
      {{"--tuning", "a.scl,b.txt"}, "not 'a.scl,b.txt'"},
      {{"--tuning", "a.kbm"}, "not 'a.kbm'"},
      {{"--tuning", "a.scl,.kbm"}, "not 'a.scl,.kbm'"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    // Prints the expected text, since a command line wrongly accepted may leave no error to show.
    EXPECT_FALSE(parse(c.words, line, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // The message has to stay on one line, whatever words it quotes.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
