// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MIDIFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "RegularFile.h"

namespace {

// The format reads this field as ticks only while its top bit is clear, so the value has to stay
// below 32768.
constexpr uint16_t kTicksPerQuarter = 22050;  // with the tempo below, 44 100 ticks a second
constexpr uint32_t kMicrosecondsPerQuarter = 500000;
constexpr size_t kTrackStart = 22;  // the header chunk (14 bytes) and the track's tag and length
constexpr size_t kLengthAt = 18;    // the track's length, big-endian
constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};

// Fixed width, the highest byte first: 22050 (0x5622) in two bytes gives 0x56, 0x22.
void bigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// A delta time: seven bits a byte, the highest first, each but the last
// with its top bit set.
void variableLength(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  // One pass at least, so that a delta of 0 still gives a byte. The groups come out lowest first
  // and are written in reverse: 200 is held as 0x48, 0x01 and goes out as 0x81, 0x48.
  do {
    bytes[n++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value);
  while (n-- > 0) out.push_back(uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

std::vector<uint8_t> fileStart() {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};  // type 0, one track
  bigEndian(out, kTicksPerQuarter, 2);
  // The length is 0 only until writeFrom puts the real one at kLengthAt.
  out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
  return out;
}

bool writeAt(int fd, const uint8_t* bytes, size_t size, size_t at, std::string& reason) {
  Failure failure;
  if (writeAll(fd, bytes, size, failure, (long long)(at))) return true;
  reason = failure.reason;
  return false;
}

}  // namespace

// Only the descriptor is released here: messages still queued are not written and held notes not
// ended, which takes a call to close.
MIDIFileRecorder::~MIDIFileRecorder() {
  if (fd_ >= 0) ::close(fd_);
}

bool MIDIFileRecorder::open(int fd, const std::string& path) {
  fd_ = fd;
  path_ = path;
  track_ = {0x00, 0xFF, 0x51, 0x03};  // the tempo, at tick 0
  bigEndian(track_, kMicrosecondsPerQuarter, 3);
  const std::vector<uint8_t> start = fileStart();
  // writeFrom(0) adds the tempo, the end and the length, so the file is complete before the first
  // message. It names the path in error_ itself; only a failure of the header needs that done
  // here.
  if (writeAt(fd_, start.data(), start.size(), 0, error_)) return writeFrom(0);
  error_ = "cannot write the MIDI file " + path_ + ": " + error_;
  return false;
}

void MIDIFileRecorder::append(const TimedMIDI& message) {
  messages_.push_back(message);
  // Taken before the delta time is added, so that close can cut the track just in front of this
  // message.
  offsets_.push_back(track_.size());
  // A message stamped earlier than the one before it gets a delta of 0, since a negative one would
  // wrap: after frame 1000, one stamped 990 is written at 1000.
  const int64_t frame = std::max(message.frame, lastFrame_);
  variableLength(track_, uint32_t(frame - lastFrame_));
  lastFrame_ = frame;
  track_.insert(track_.end(), message.bytes, message.bytes + message.size);
}

// The track from `trackOffset` on, its end after it, and its length.
bool MIDIFileRecorder::writeFrom(size_t trackOffset) {
  std::vector<uint8_t> tail(track_.begin() + long(trackOffset), track_.end());
  tail.insert(tail.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
  std::vector<uint8_t> length;
  bigEndian(length, uint32_t(track_.size() + sizeof kEndOfTrack), 4);
  // With `trackOffset` at written_, the new events start over the end marker of the previous
  // write, and a new marker follows them.
  if (!writeAt(fd_, tail.data(), tail.size(), kTrackStart + trackOffset, error_) ||
      !writeAt(fd_, length.data(), length.size(), kLengthAt, error_)) {
    error_ = "cannot write the MIDI file " + path_ + ": " + error_;
    return false;
  }
  written_ = track_.size();
  return true;
}

bool MIDIFileRecorder::drain() {
  // After one failed write nothing more is taken from the queue or written, and error_ keeps the
  // first reason.
  if (fd_ < 0 || !error_.empty()) return false;
  while (std::optional<TimedMIDI> m = queue_.pop()) append(*m);
  return written_ == track_.size() || writeFrom(written_);
}

bool MIDIFileRecorder::close(int64_t endFrame) {
  if (fd_ < 0) return error_.empty();
  bool good = drain();
  if (good) {
    // Those past the end go; the notes the rest leave on are ended there.
    const auto cut = endFrame < 0 ? messages_.end()
                                  : std::lower_bound(messages_.begin(), messages_.end(), endFrame,
                                                     [](const TimedMIDI& m, int64_t f) { return m.frame < f; });
    // With an `endFrame` of 44100, a message at 44099 is kept and one at 44100 goes.
    const size_t kept = size_t(cut - messages_.begin());
    std::array<std::array<bool, 128>, kMIDIChannels> on{};
    for (size_t i = 0; i < kept; ++i) {
      const TimedMIDI& m = messages_[i];
      const uint8_t kind = m.bytes[0] & 0xF0;
      if (kind == kMIDINoteOn || kind == kMIDINoteOff) on[m.bytes[0] & 0x0F][m.bytes[1]] = kind == kMIDINoteOn;
    }
    // Track, messages, offsets and last frame go back together to the last kept message, because
    // append counts its delta from lastFrame_. With that message at 40000 and the end at 44100,
    // the first note off gets a delta of 4100 and the others 0.
    const size_t from = kept < messages_.size() ? offsets_[kept] : track_.size();
    track_.resize(from);
    lastFrame_ = kept ? messages_[kept - 1].frame : 0;
    messages_.resize(kept);
    offsets_.resize(kept);
    const int64_t end = endFrame < 0 ? lastFrame_ : endFrame;
    for (int channel = 0; channel < kMIDIChannels; ++channel)
      for (int note = 0; note < 128; ++note)
        if (on[size_t(channel)][size_t(note)]) append(channelMessage(end, kMIDINoteOff, channel, uint8_t(note), 0));
    // Dropped messages may already be in the file from earlier drains, so it is cut right after
    // the new end marker.
    good = writeFrom(from) && ftruncate(fd_, off_t(kTrackStart + track_.size() + sizeof kEndOfTrack)) == 0;
    // writeFrom has set error_ if it was the one to fail; errno is read only for ftruncate.
    if (!good && error_.empty()) error_ = "cannot write the MIDI file " + path_ + ": " + std::strerror(errno);
  }
  if (::close(fd_) != 0 && good) {
    error_ = "cannot write the MIDI file " + path_ + ": " + std::strerror(errno);
    good = false;
  }
  fd_ = -1;
  return good;
}
