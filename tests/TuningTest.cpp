// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Scala's files read: the project's fixtures (12 and 19 equal, a just
// major, a scale that repeats at 3/1, a mapping onto the white keys) give
// each key the pitch of its ratio, twelve equal steps give equal
// temperament bit for bit, and a damaged file is refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "Tuning.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ZINDLE_SOURCE_DIR) + "/tests/tunings/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Tuning tuningOf(const std::string& scl, const std::string& kbm = "") {
  Tuning t;
  std::string error;
  EXPECT_TRUE(Tuning::parse(fixture(scl), kbm.empty() ? "" : fixture(kbm), t, error)) << scl << ": " << error;
  return t;
}

double hzOf(const Tuning& t, int key) { return 440.0 * std::exp2(t.semitones(key) / 12.0); }
constexpr double kC4Hz = 261.6255653005986;  // 440 x 2^(-9/12)

TEST(Tuning, EachFixturesKeysPlayTheirRatios) {
  struct Case {
    const char* scl;
    const char* kbm;
    int key;
    double hz;  // 0: unmapped
  };
  const Case cases[] = {
      {"just-major.scl", "", 60, kC4Hz},  // degree 0 at C4 without a mapping
      {"just-major.scl", "", 64, kC4Hz * 3 / 2},
      {"just-major.scl", "", 66, kC4Hz * 15 / 8},
      {"just-major.scl", "", 67, kC4Hz * 2},        // the period
      {"just-major.scl", "", 59, kC4Hz * 15 / 16},  // down through the period
      {"just-major.scl", "", 46, kC4Hz / 4},
      {"equal-19.scl", "", 65, kC4Hz * std::exp2(5.0 / 19)},
      {"equal-19.scl", "", 79, kC4Hz * 2},
      {"equal-19.scl", "", 41, kC4Hz / 2},
      {"bohlen-pierce.scl", "", 61, kC4Hz * std::pow(3.0, 1.0 / 13)},
      {"bohlen-pierce.scl", "", 73, kC4Hz * 3},
      {"bohlen-pierce.scl", "", 47, kC4Hz / 3},
      // A4 (degree 5, 5/3) is 440 Hz, so C4 is 264; the black keys play nothing.
      {"just-major.scl", "white-keys.kbm", 69, 440},
      {"just-major.scl", "white-keys.kbm", 60, 264},
      {"just-major.scl", "white-keys.kbm", 61, 0},
      {"just-major.scl", "white-keys.kbm", 70, 0},
      {"just-major.scl", "white-keys.kbm", 71, 264 * 15.0 / 8},
      {"just-major.scl", "white-keys.kbm", 72, 528},
      {"just-major.scl", "white-keys.kbm", 50, 264 * 9.0 / 16},
      {"just-major.scl", "white-keys.kbm", 0, 264.0 / 32},
      {"equal-12.scl", "white-keys.kbm", 72, 440 * std::exp2(2.0 / 12)},  // degree 7, two above the reference's 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scl << " " << c.kbm << " key " << c.key);
    const Tuning t = tuningOf(c.scl, c.kbm);
    if (c.hz == 0) {
      EXPECT_TRUE(std::isnan(t.semitones(c.key)));
      EXPECT_EQ(t.degree(c.key), -1);
      continue;
    }
    EXPECT_LT(std::fabs(1200 * std::log2(hzOf(t, c.key) / c.hz)), 0.1) << hzOf(t, c.key) << " Hz";
  }
}

// So that the tuning renders what no tuning does.
TEST(Tuning, TwelveEqualStepsAreEqualTemperamentBitForBit) {
  const Tuning t = tuningOf("equal-12.scl");
  EXPECT_EQ(t.degrees(), 12);
  for (int key = 0; key < Tuning::kNotes; ++key) {
    EXPECT_EQ(t.semitones(key), double(key - 69)) << key;
    EXPECT_EQ(t.degree(key), Tuning{}.degree(key)) << key;
    EXPECT_EQ(t.period(key), Tuning{}.period(key)) << key;
  }
}

TEST(Tuning, DegreesAreLabelledWithThePeriodWhereItRepeats) {
  const Tuning t = tuningOf("bohlen-pierce.scl");
  EXPECT_EQ(degreeLabel(t, 60), "0.4");
  EXPECT_EQ(degreeLabel(t, 72), "12");
  EXPECT_EQ(degreeLabel(t, 73), "0.5");
  EXPECT_EQ(degreeLabel(t, 47), "0.3");
  EXPECT_EQ(degreeLabel(t, 0), "5");  // 60 keys down: 5 periods of 13 less 5 degrees
  EXPECT_EQ(degreeLabel(t, 8), "0.0");
}

TEST(Tuning, DamagedFilesAreRefusedWithOneLine) {
  const std::string kbmHead = "12\n0\n127\n60\n69\n440.0\n7\n";
  struct Case {
    std::string scl, kbm;
  };
  const Case cases[] = {
      {"", ""},
      {"! only a comment\n", ""},
      {"no count\n", ""},
      {"d\n0\n", ""},     // no degrees
      {"d\n1025\n", ""},  // more than the most
      {"d\n-3\n1.0\n", ""},
      {"d\n3\n100.0\n200.0\n", ""},  // cut short
      {"d\n2\n100.0\nhalf\n", ""},
      {"d\n2\n3/2\n0/1\n", ""},  // no pitch at all
      {"d\n2\n3/2\n2/0\n", ""},
      {"d\n2\n3/2\n5/4\n", ""},        // falling
      {"d\n2\n-100.0\n1200.0\n", ""},  // below 1/1
      {"d\n1\n1e9.0\n", ""},
      {"d\n1\n1.0.0\n", ""},
      {"d\n1\ninf.\n", ""},
      {"d\n1\n100000.5\n", ""},  // beyond the largest pitch
      {"d\n1\n99999999999999999999/1\n", ""},
      {std::string("d\n1\n2/1\0\n", 9), ""},
      {std::string(kMaxTuningBytes + 1, '!'), ""},
      {"d\n1\n2/1\n", "12\n0\n127\n"},  // the mapping cut short
      {"d\n1\n2/1\n", "12\n0\n128\n60\n69\n440.0\n7\n"},
      {"d\n1\n2/1\n", "12\n0\n127\n60\n69\n0.0\n7\n"},
      {"d\n1\n2/1\n", "12\n0\n127\n60\n69\n-440.0\n7\n"},
      {"d\n1\n2/1\n", kbmHead + "0\nx\ny\n"},
      {"d\n1\n2/1\n", kbmHead + "0\nx\n1\nx\n2\n3\nx\n4\nx\nx\n"},  // the reference key unmapped
      {"d\n1\n2/1\n", "0\n0\n50\n60\n69\n440.0\n1\n"},              // the reference key past the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.scl.substr(0, 40)) << " / "
                                    << testing::PrintToString(c.kbm));
    Tuning t;
    std::string error;
    EXPECT_FALSE(Tuning::parse(c.scl, c.kbm, t, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(t.isEqualTemperament()) << "a refused file changes nothing";
  }
  // Comments, CRLF, words after a pitch and a mapping cut short of its map size are all fine.
  Tuning t;
  std::string error;
  EXPECT_TRUE(Tuning::parse("!x\r\n\r\n 2\r\n!y\r\n 3/2 fifth\r\n 1200.0 octave\r\n", "", t, error)) << error;
  EXPECT_TRUE(Tuning::parse("d\n1\n2/1\n", "12\n0\n127\n60\n60\n440.0\n1\n0\n", t, error)) << error;
  EXPECT_TRUE(std::isnan(t.semitones(61)));
}

}  // namespace
