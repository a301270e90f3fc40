// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// WAV recorder behind a lock-free ring (see AudioRecorder.h).
#include "AudioRecorder.h"

#include "AudioQueue.h"
#include "RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

constexpr uint32_t kSampleRate = uint32_t(kAudioDeviceSampleRate);
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerFrame = kChannels * kBitsPerSample / 8;
constexpr uint64_t kHeaderBytes = 44;
// How often the header follows the file as it grows: a second of sound.
constexpr uint64_t kPatchEveryFrames = kSampleRate;
// Short enough that a two-second ring never comes close to filling.
constexpr auto kWriterPeriod = std::chrono::milliseconds(10);
// The file's own buffer: a minute of sound in a dozen writes, not thousands
// of the C library's page-sized ones.
constexpr size_t kFileBufferBytes = size_t(1) << 20;

// The samples go to the file as they are in memory; WAV wants little-endian.
static_assert(std::endian::native == std::endian::little);

void put16(unsigned char*& p, uint16_t v) {
  *p++ = uint8_t(v);
  *p++ = uint8_t(v >> 8);
}

void put32(unsigned char*& p, uint32_t v) {
  put16(p, uint16_t(v));
  put16(p, uint16_t(v >> 16));
}

}  // namespace

AudioRecorder::AudioRecorder(size_t ringFrames, uint64_t maxDataBytes)
    : capacity_(std::max<size_t>(ringFrames, 1)),
      maxDataBytes_(std::min(maxDataBytes, kMaxDataBytes) / kBytesPerFrame * kBytesPerFrame),
      ring_(new int16_t[capacity_ * kChannels]) {}

AudioRecorder::~AudioRecorder() { close(); }

bool AudioRecorder::open(const std::string& path) {
  OutputFile file;
  Failure failure;
  const int fd = file.open(path, true, failure) ? file.begin(failure) : -1;
  if (fd < 0) {
    reset(path);
    error_ = "cannot record to " + path + ": " + failure.reason;
    return false;
  }
  return open(fd, path);
}

void AudioRecorder::reset(const std::string& path) {
  close();
  error_.clear();
  framesWritten_ = lostToWriter_ = patchedAt_ = 0;
  writeFailed_ = false;
  ended_.store(false);
  readAt_.store(0);
  writeAt_.store(0);
  dropped_.store(0);
  path_ = path;
}

bool AudioRecorder::open(int fd, const std::string& path) {
  reset(path);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    error_ = "cannot record to " + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Ours: the C library would keep its own size for a buffer it allocates.
  if (!fileBuffer_) fileBuffer_.reset(new char[kFileBufferBytes]);
  std::setvbuf(file_, fileBuffer_.get(), _IOFBF, kFileBufferBytes);
  // On the disk at once: a recording that fails later still has its header.
  writeHeader(0);  // sizes of 0 until there is sound
  if (!writeFailed_ && std::fflush(file_) != 0) fail("writing the header of");
  if (writeFailed_) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

// The header goes in place at the start of the file, beside the stream's own
// position, which stays at the end of the sound written.
void AudioRecorder::writeHeader(uint64_t dataBytes) {
  unsigned char header[kHeaderBytes];
  unsigned char* p = header;
  std::memcpy(p, "RIFF", 4);
  p += 4;
  put32(p, uint32_t(36 + dataBytes));
  std::memcpy(p, "WAVEfmt ", 8);
  p += 8;
  put32(p, 16);  // size of the format chunk
  put16(p, 1);   // integer PCM
  put16(p, kChannels);
  put32(p, kSampleRate);
  put32(p, kSampleRate * kBytesPerFrame);
  put16(p, kBytesPerFrame);
  put16(p, kBitsPerSample);
  std::memcpy(p, "data", 4);
  p += 4;
  put32(p, uint32_t(dataBytes));
  const bool first = std::ftell(file_) == 0;
  const bool written = first ? std::fwrite(header, 1, sizeof header, file_) == sizeof header
                             : pwrite(fileno(file_), header, sizeof header, 0) == ssize_t(sizeof header);
  if (!written) fail("writing the header of");
}

// The sizes made true of the file as it stands: what has been written, or
// after a failed write the whole frames that reached it.
void AudioRecorder::patchHeader() {
  if (std::fflush(file_) != 0) fail("writing");
  if (writeFailed_) {
    struct stat st;
    uint64_t onDisk = fstat(fileno(file_), &st) == 0 && uint64_t(st.st_size) > kHeaderBytes
                          ? (uint64_t(st.st_size) - kHeaderBytes) / kBytesPerFrame
                          : 0;
    framesWritten_ = std::min(framesWritten_, onDisk);
  }
  writeHeader(framesWritten_ * kBytesPerFrame);
  patchedAt_ = framesWritten_;
}

void AudioRecorder::fail(const char* what) {
  if (!writeFailed_) error_ = std::string(what) + " " + path_ + ": " + std::strerror(errno);
  writeFailed_ = true;
  ended_.store(true, std::memory_order_relaxed);
}

void AudioRecorder::startWriter() {
  if (!file_ || writer_.joinable()) return;
  stopWriter_.store(false);
  writer_ = std::thread([this] {
    while (!stopWriter_.load(std::memory_order_acquire)) {
      drain();
      std::this_thread::sleep_for(kWriterPeriod);
    }
  });
}

void AudioRecorder::write(const int16_t* frames, size_t frameCount) {
  if (frameCount == 0) return;
  uint64_t w = writeAt_.load(std::memory_order_relaxed);
  uint64_t free = capacity_ - (w - readAt_.load(std::memory_order_acquire));
  if (frameCount > free) {
    dropped_.store(dropped_.load(std::memory_order_relaxed) + frameCount, std::memory_order_relaxed);
    return;
  }
  size_t at = size_t(w % capacity_);
  size_t first = std::min(frameCount, capacity_ - at);
  std::memcpy(&ring_[at * kChannels], frames, first * kBytesPerFrame);
  std::memcpy(&ring_[0], frames + first * kChannels, (frameCount - first) * kBytesPerFrame);
  writeAt_.store(w + frameCount, std::memory_order_release);
}

void AudioRecorder::tap(void* recorder, const int16_t* frames, size_t frameCount) {
  static_cast<AudioRecorder*>(recorder)->write(frames, frameCount);
}

size_t AudioRecorder::drain() {
  uint64_t r = readAt_.load(std::memory_order_relaxed);
  uint64_t available = writeAt_.load(std::memory_order_acquire) - r;
  if (available == 0) return 0;

  uint64_t room = (maxDataBytes_ - framesWritten_ * kBytesPerFrame) / kBytesPerFrame;
  uint64_t toWrite = file_ && !writeFailed_ ? std::min(available, room) : 0;
  if (available > room) ended_.store(true, std::memory_order_relaxed);
  size_t at = size_t(r % capacity_);
  size_t first = size_t(std::min<uint64_t>(toWrite, capacity_ - at));
  size_t second = size_t(toWrite - first);
  size_t wrote = toWrite > 0 ? std::fwrite(&ring_[at * kChannels], kBytesPerFrame, first, file_) : 0;
  if (wrote == first && second > 0) wrote += std::fwrite(&ring_[0], kBytesPerFrame, second, file_);
  const bool failedNow = wrote != toWrite;
  if (failedNow) fail("writing");
  framesWritten_ += wrote;
  lostToWriter_ += available - wrote;
  readAt_.store(r + available, std::memory_order_release);
  // After a failure, at once: what the file holds now is all it will hold.
  if (file_ && (failedNow || framesWritten_ - patchedAt_ >= kPatchEveryFrames)) patchHeader();
  return wrote;
}

bool AudioRecorder::close() {
  if (writer_.joinable()) {
    stopWriter_.store(true, std::memory_order_release);
    writer_.join();
  }
  if (!file_) return error_.empty();
  drain();

  patchHeader();
  if (fsync(fileno(file_)) != 0) fail("writing");
  if (std::fclose(file_) != 0) fail("closing");
  file_ = nullptr;

  uint64_t dropped = droppedFrames();
  if (!writeFailed_ && lostToWriter_ > 0) {
    error_ = path_ + ": the recording reached the 4 GiB size limit of a WAV file; " + std::to_string(lostToWriter_) +
             " frames not written";
  }
  if (dropped > 0) {
    if (!error_.empty()) error_ += "; ";
    error_ += path_ + ": " + std::to_string(dropped) + " frames dropped (the writer fell behind)";
  }
  return error_.empty();
}
