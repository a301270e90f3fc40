// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Our own reader of Scala's two formats (see Tuning.h). Every number is
// checked for its form and its range before it is used, so that no file,
// however made, leads to a NaN pitch on a mapped key or to arithmetic out
// of range.
#include "Tuning.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

constexpr int kA4 = 69;
constexpr int kMiddleKey = 60;    // degree 0 without a mapping
constexpr int kMiddlePeriod = 4;  // the middle key's period, as C4's octave
constexpr double kMiddleSemitones = kMiddleKey - kA4;
constexpr double kCentsPerSemitone = 100;
constexpr double kA4Hz = 440;
constexpr int kSemitones = 12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The lines of a file that are not comments, their line ends and a last
// carriage return taken off.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    while (at_ < text_.size()) {
      const size_t end = std::min(text_.find('\n', at_), text_.size());
      std::string_view line = text_.substr(at_, end - at_);
      at_ = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line[0] != '!') return line;
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

std::string_view firstWord(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = line.find_first_of(" \t", start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::optional<long long> wholeNumber(std::string_view word, long long top) {
  long long v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v < 0 || v > top) return std::nullopt;
  return v;
}

// Plain decimals: digits, one dot, a leading minus; no exponent, no "inf".
std::optional<double> decimal(std::string_view word) {
  const size_t digits = word.find_first_not_of('-') == 1 ? 1 : 0;
  if (word.size() <= digits || word.find_first_not_of("0123456789.", digits) != std::string_view::npos ||
      word.find('.') != word.rfind('.') || word.find_first_of("0123456789") == std::string_view::npos)
    return std::nullopt;
  const std::string copy(word);
  return std::strtod(copy.c_str(), nullptr);
}

// A pitch line's cents: "386.3137" or a ratio "5/4", "2".
std::optional<double> pitchCents(std::string_view line) {
  const std::string_view word = firstWord(line);
  if (word.find('.') != std::string_view::npos) {
    std::optional<double> cents = decimal(word);
    if (!cents || std::fabs(*cents) > kMaxTuningCents) return std::nullopt;
    return *cents;
  }
  // Both parts below 2^53, so that each is a double exactly.
  constexpr long long kLargest = (1LL << 53) - 1;
  const size_t slash = word.find('/');
  std::optional<long long> n = wholeNumber(word.substr(0, slash), kLargest);
  std::optional<long long> d = slash == std::string_view::npos ? 1 : wholeNumber(word.substr(slash + 1), kLargest);
  if (!n || !d || *n == 0 || *d == 0) return std::nullopt;
  return 1200 * std::log2(double(*n) / double(*d));
}

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Mapping {
  int size = 0;  // 0: each key one degree up from the middle
  int first = 0, last = Tuning::kNotes - 1;
  int middle = kMiddleKey;
  int reference = kMiddleKey;
  double referenceSemitones = kMiddleSemitones;  // the reference key's pitch above A4
  long long octaveDegree = 0;
  std::vector<int> degrees;  // -1: 'x'

  // The degree a key plays, counted from the middle key's degree 0.
  std::optional<long long> degreeOf(int key) const {
    if (key < first || key > last) return std::nullopt;
    if (size == 0) return key - middle;
    const long long i = key - middle, cycle = floorDiv(i, size), at = i - cycle * size;
    if (at >= (long long)degrees.size() || degrees[size_t(at)] < 0) return std::nullopt;
    return degrees[size_t(at)] + cycle * octaveDegree;
  }
};

bool fail(std::string& error, std::string what) {
  error = std::move(what);
  return false;
}

}  // namespace

struct Tuning::Data {
  std::string scl, kbm;
  int count = 0;
  std::array<double, kNotes> semitones{};
  std::array<int, kNotes> degree{};
  std::array<int, kNotes> period{};
};

namespace {

bool readScale(std::string_view text, std::vector<double>& cents, std::string& error) {
  Lines lines(text);
  if (!lines.next()) return fail(error, "the scale file has no description line");
  std::optional<std::string_view> countLine = lines.next();
  std::optional<long long> count = countLine ? wholeNumber(firstWord(*countLine), kMaxTuningDegrees) : std::nullopt;
  if (!count || *count == 0)
    return fail(
        error, "the scale file's second line must be its number of degrees, 1 to " + std::to_string(kMaxTuningDegrees));
  double below = 0;
  for (long long i = 0; i < *count; ++i) {
    std::optional<std::string_view> line = lines.next();
    if (!line)
      return fail(error,
                  "the scale file ends after " + std::to_string(i) + " of its " + std::to_string(*count) + " pitches");
    std::optional<double> c = pitchCents(*line);
    if (!c) return fail(error, "pitch " + std::to_string(i + 1) + " of the scale file is no ratio or cents");
    if (!(*c > below)) return fail(error, "pitch " + std::to_string(i + 1) + " of the scale file does not rise");
    cents.push_back(below = *c);
  }
  return true;
}

bool readMapping(std::string_view text, int degrees, Mapping& m, std::string& error) {
  Lines lines(text);
  auto number = [&](const char* what, long long top, long long& into) {
    std::optional<std::string_view> line = lines.next();
    std::optional<long long> v = line ? wholeNumber(firstWord(*line), top) : std::nullopt;
    if (!v) return fail(error, std::string("the mapping file's ") + what + " must be 0 to " + std::to_string(top));
    into = *v;
    return true;
  };
  long long size, first, last, middle, reference;
  constexpr long long kKeyTop = Tuning::kNotes - 1;
  if (!number("map size", kMaxTuningDegrees, size) || !number("first key", kKeyTop, first) ||
      !number("last key", kKeyTop, last) || !number("middle key", kKeyTop, middle) ||
      !number("reference key", kKeyTop, reference))
    return false;
  std::optional<std::string_view> hzLine = lines.next();
  std::optional<double> hz = hzLine ? decimal(firstWord(*hzLine)) : std::nullopt;
  if (!hz && hzLine) hz = wholeNumber(firstWord(*hzLine), 1000000);
  if (!hz || !(*hz > 0) || *hz > 1e6) return fail(error, "the mapping file's reference frequency must be above 0 Hz");
  long long octave;
  if (!number("octave degree", kMaxTuningDegrees, octave)) return false;
  m.size = int(size);
  m.first = int(first);
  m.last = int(last);
  m.middle = int(middle);
  m.reference = int(reference);
  m.octaveDegree = octave;
  for (long long i = 0; i < size; ++i) {
    std::optional<std::string_view> line = lines.next();
    if (!line) break;  // the keys left out are unmapped
    const std::string_view word = firstWord(*line);
    std::optional<long long> d = word == "x" ? -1 : wholeNumber(word, (long long)kMaxTuningDegrees * degrees);
    if (!d) return fail(error, "key " + std::to_string(i) + " of the mapping file is no degree or x");
    m.degrees.push_back(int(*d));
  }
  if (!m.degreeOf(m.reference)) return fail(error, "the mapping file's reference key is not mapped");
  m.referenceSemitones = kSemitones * std::log2(*hz / kA4Hz);
  return true;
}

// Cents above degree 0 of any degree, the period repeating up and down.
double centsOf(const std::vector<double>& cents, long long degree) {
  const long long n = (long long)cents.size(), cycle = floorDiv(degree, n), at = degree - cycle * n;
  return double(cycle) * cents.back() + (at == 0 ? 0 : cents[size_t(at - 1)]);
}

}  // namespace

bool Tuning::parse(std::string_view scl, std::string_view kbm, Tuning& out, std::string& error) {
  for (std::string_view text : {scl, kbm})
    if (text.size() > kMaxTuningBytes || text.find('\0') != std::string_view::npos)
      return fail(error, "a tuning file must be text of at most " + std::to_string(kMaxTuningBytes / 1024) + " KiB");
  std::vector<double> cents;
  Mapping m;
  if (!readScale(scl, cents, error)) return false;
  if (!kbm.empty() && !readMapping(kbm, int(cents.size()), m, error)) return false;
  auto data = std::make_shared<Data>();
  data->scl = scl;
  data->kbm = kbm;
  data->count = int(cents.size());
  // Differences of cents first: a tuning of whole hundreds gives whole semitones.
  const double referenceCents = centsOf(cents, *m.degreeOf(m.reference));
  for (int key = 0; key < kNotes; ++key) {
    std::optional<long long> d = m.degreeOf(key);
    const size_t k = size_t(key);
    data->semitones[k] = d ? (centsOf(cents, *d) - referenceCents) / kCentsPerSemitone + m.referenceSemitones : kNaN;
    const long long cycle = d ? floorDiv(*d, data->count) : 0;
    data->degree[k] = d ? int(*d - cycle * data->count) : -1;
    data->period[k] = int(cycle) + kMiddlePeriod;
  }
  out.data_ = std::move(data);
  return true;
}

double Tuning::semitones(int note) const {
  if (note < 0 || note >= kNotes) return kNaN;
  return data_ ? data_->semitones[size_t(note)] : double(note - kA4);
}

int Tuning::degree(int note) const {
  if (note < 0 || note >= kNotes) return -1;
  return data_ ? data_->degree[size_t(note)] : note % kSemitones;
}

int Tuning::period(int note) const {
  if (note < 0 || note >= kNotes) return 0;
  return data_ ? data_->period[size_t(note)] : note / kSemitones - 1;  // note 0 lies in octave -1
}

int Tuning::degrees() const { return data_ ? data_->count : kSemitones; }

const std::string& Tuning::sclText() const {
  static const std::string none;
  return data_ ? data_->scl : none;
}

const std::string& Tuning::kbmText() const {
  static const std::string none;
  return data_ ? data_->kbm : none;
}

bool Tuning::operator==(const Tuning& other) const {
  return data_ == other.data_ || (sclText() == other.sclText() && kbmText() == other.kbmText() && data_ && other.data_);
}

std::string degreeLabel(const Tuning& tuning, int note) {
  const int d = tuning.degree(note);
  std::string label = std::to_string(d);
  // Appended: GCC 12 at -O3 takes a literal joined to a string inside a
  // choice for an overlapping copy (a false -Wrestrict).
  if (d == 0) label.append(".").append(std::to_string(tuning.period(note)));
  return label;
}
