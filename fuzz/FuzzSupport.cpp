// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string> scratchFolders;

// Runs as an exit handler, so a folder that cannot be removed is passed over instead of throwing.
void removeScratchFolders() {
  std::error_code ignored;
  for (const std::string& dir : scratchFolders) std::filesystem::remove_all(dir, ignored);
}

}  // namespace

std::string scratchFolder(const char* name) {
  // Memory-backed /dev/shm keeps a fuzz run's millions of writes off the disk.
  const char* chosen = std::getenv("TMPDIR");
  struct stat st;
  std::string base = "/tmp";
  // An empty TMPDIR counts as unset.
  if (chosen && *chosen)
    base = chosen;
  else if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode))
    base = "/dev/shm";
  std::string pattern = base + "/zindle-fuzz-" + name + "-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (!mkdtemp(path.data())) fuzzFail("cannot make a scratch folder");
  // Registered once, with the first folder; abort() in fuzzFail skips exit handlers.
  if (scratchFolders.empty()) std::atexit(removeScratchFolders);  // a crash keeps its folder, to look at
  scratchFolders.push_back(path.data());
  return path.data();
}

void writeWhole(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fuzzFail("cannot write the input file");
  // Empty input skips fwrite and still leaves an empty file, replacing the previous run's content.
  if (size && std::fwrite(data, 1, size, f) != size) fuzzFail("cannot write the input file");
  std::fclose(f);
}

void fuzzFail(const char* what, long a, long b) {
  std::fprintf(stderr, "fuzz check failed: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}

namespace {

void checkBuffer(const int16_t* out, uint32_t frames) {
  for (uint32_t k = 0; k < frames; ++k)
    require(out[2 * k] == out[2 * k + 1], "the two channels differ", k, out[2 * k + 1]);
  // Relies on the odd entries being zero before rendering began.
  for (int i = 1; i < kScopeSize; i += 2) require(scope[i] == 0, "odd scope entry written", i, scope[i]);
  // The highest index allowed: a delayRate of 100 permits 0 to 116. The sum is made in 64 bits so
  // that a huge delayRate cannot overflow it.
  int64_t last = std::max<int64_t>(0, int64_t(delayRate) + 16);
  require(delayOutput >= 0 && delayOutput <= last, "echo read index outside the ring", delayOutput, delayRate);
  require(delayInput >= 0 && delayInput <= last, "echo write index outside the ring", delayInput, delayRate);
  for (int j = 0; j < kVoices; ++j) {
    const WavInfo& slot = wavout_snd_wavinfo[j];
    // A silent voice's position is not checked.
    if (soundPlaying[j])
      require(slot.position >= 0 && slot.position < slot.loopLength, "read position outside the loop", j,
              slot.position);
  }
}

}  // namespace

// Each pass renders one buffer and checks it before the next overwrites the same storage. 1000
// frames become 512 and then 488; zero frames render nothing. aqc.frameCount keeps the last
// buffer's size afterwards.
void renderAndCheck(uint64_t frames) {
  static int16_t storage[2 * kFramesPerBuffer];
  AudioQueueBuffer buffer{sizeof storage, storage, 0};
  while (frames > 0) {
    aqc.frameCount = uint32_t(std::min<uint64_t>(frames, kFramesPerBuffer));
    AQBufferCallback(&aqc, nullptr, &buffer);
    // Four bytes a frame, two 16-bit channels: 488 frames must report 1952 bytes.
    require(buffer.mAudioDataByteSize == aqc.frameCount * 4, "wrong byte count", buffer.mAudioDataByteSize);
    checkBuffer(storage, aqc.frameCount);
    frames -= aqc.frameCount;
  }
}
