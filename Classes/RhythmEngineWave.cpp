// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine's wave loader: a 16-bit PCM WAVE file, copied whole and checked
// before a voice plays from it.
#include "RhythmEngine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Folders.h"
#include "NSLog.h"
#include "RegularFile.h"
#include "RhythmEngineStored.h"

namespace {

// Room after the copy of the file: the last interpolation of a loop can read
// up to two bytes past a "data" chunk that the file cuts short.
constexpr size_t kZeroedTail = 8;
// A loop of 32 Mi mono values, twelve minutes at 44.1 kHz and 500 times the
// shipped waves, fits; the four blocks stay for the whole run, so anything
// larger is refused before a byte of it is read or allocated.
constexpr uint64_t kMaxWaveBytes = uint64_t(64) << 20;

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

enum class ChunkWalk { FoundData, FoundFact, RanOut };

// Steps over the chunks after the format chunk to the first "data" chunk,
// whose offset it leaves in `offset`. `padded`: a chunk of odd size is
// followed by one pad byte, as RIFF writers add.
ChunkWalk walkChunks(const unsigned char* file, uint64_t length, bool padded, uint64_t& offset) {
  constexpr uint64_t kChunkHeader = 8;
  for (offset = 36; offset + kChunkHeader <= length;) {
    const unsigned char* chunk = file + offset;
    if (std::memcmp(chunk, "data", 4) == 0) return ChunkWalk::FoundData;
    if (std::memcmp(chunk, "fact", 4) == 0) return ChunkWalk::FoundFact;
    const uint64_t size = le32(chunk + 4);
    const uint64_t next = offset + kChunkHeader + size + (padded ? size & 1 : 0);
    if (next > length) return ChunkWalk::RanOut;
    offset = next;
  }
  return ChunkWalk::RanOut;
}

// Offset of the "data" chunk in the file, or 0 for a file to reject. The
// chunks are first taken to lie end to end, with no pad byte; only a file
// whose walk then runs out of it is walked again with the pad bytes (a
// 3-byte "LIST" chunk and its pad byte), so that every file the first walk
// reads is read at the chunk that walk finds, and a "fact" chunk still
// rejects the file.
uint64_t findDataChunk(const unsigned char* file, uint64_t length) {
  uint64_t offset = 0;
  ChunkWalk end = walkChunks(file, length, false, offset);
  if (end == ChunkWalk::RanOut) end = walkChunks(file, length, true, offset);
  return end == ChunkWalk::FoundData ? offset : 0;
}

// Runs the header and data tests on the copy; fills `info` when they pass.
bool acceptWave(WavInfo* info, const unsigned char* file, uint64_t length) {
  constexpr uint64_t kShortest = 44;  // the fixed header and one chunk header
  if (length < kShortest) return false;
  if (std::memcmp(file, "RIFF", 4) != 0) return false;
  if (std::memcmp(file + 8, "WAVEfmt ", 8) != 0) return false;
  if (le32(file + 16) != 16) return false;
  int32_t channels = int16_t(le16(file + 22));
  uint32_t rate = le32(file + 24);
  int32_t blockAlign = int16_t(le16(file + 32));
  uint32_t bits = le16(file + 34);

  uint64_t data = findDataChunk(file, length);
  if (data == 0) return false;
  uint32_t size = le32(file + data + 4);
  if (data + 4 + size > length) return false;
  if (uint32_t(channels - 1) > 1) return false;
  if (rate - 8000u > 40000u) return false;
  if (blockAlign != 2 * channels) return false;
  if (bits != 16) return false;
  uint32_t frames = channels == 2 ? size / 4 : size / 2;
  if (frames == 0) return false;

  info->frames = int32_t(frames);
  info->samples = reinterpret_cast<const int16_t*>(file + data + 4);
  return true;
}

}  // namespace

// The voice plays silent without its wave; the one line says which and why.
static WavInfo* refuseWave(const char* name, const char* why) {
  say(std::string("cannot load the wave ") + name + ": " + why + "; its voice stays silent");
  return nullptr;
}

WavInfo* wavLoad(const char* name) {
  const std::string fullPath = homeDirectory() + "/Zindle.app/" + name;
  const char* path = fullPath.c_str();

  struct stat st;
  if (stat(path, &st) != 0) return refuseWave(path, std::strerror(errno));
  uint64_t length = uint64_t(st.st_size);
  if (length > kMaxWaveBytes) return refuseWave(path, ("it is larger than " + sizeInWords(kMaxWaveBytes)).c_str());

  Failure failure;
  FILE* f = fopenRegularFile(path, failure);
  if (!f) return refuseWave(path, failure.reason.c_str());
  void* block = valloc(sizeof(WavInfo) + length + kZeroedTail);
  if (!block) {
    std::fclose(f);
    return refuseWave(path, "out of memory");
  }
  auto* file = static_cast<unsigned char*>(block) + sizeof(WavInfo);
  size_t got = std::fread(file, 1, length, f);
  std::fclose(f);
  std::memset(file + length, 0, kZeroedTail);

  auto* info = new (block) WavInfo{};
  const bool whole = got == length;
  if (!whole || !acceptWave(info, file, length)) {
    wavUnload(info);
    return refuseWave(
        path, whole ? "not a 16-bit PCM WAVE file, mono or stereo, of 8000 to 48000 Hz" : "it could not be read whole");
  }
  return info;
}

void wavUnload(WavInfo* info) {
  if (!info) return;
  info->~WavInfo();
  std::free(info);  // the block begins with the record
}
