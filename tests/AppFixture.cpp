// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "AppFixture.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "EngineReset.h"
#include "EAGLView.h"
#include "ZindleAppDelegate.h"
#include "AudioQueue.h"
#include "AudioSession.h"
#include "Folders.h"
#include "NSTimer.h"
#include "ScratchFolder.h"
#include "UIWindow.h"
#include "ExactMath.h"

// Runs the application for tests in two ways: inside the test process, set up afresh and torn down
// around each test, and as a forked child whose exit status and output come back through scratch
// files. Byte-level helpers build the expected settings file, pick single floats out of it and
// read a recording's samples. The take check joins the two halves, replaying in a child and
// comparing the files it leaves. A private X server can be held for as long as its object lives.
void AppTest::SetUp() {
  resetEngine();
  setHomeDirectory(appResources());
  setDocumentsDirectory(documents.path);
  AudioSetDevice(&device);
  NSRunLoop::mainRunLoop()->useVirtualClock(0);
  std::string reason;
  // A fatal failure here skips the test body, but gtest still calls TearDown.
  ASSERT_TRUE(app.loadMainInterface(reason)) << reason;
}

// What a process would leave to its end: the queue, the samples, the listener.
void AppTest::TearDown() {
  // The interface goes first, while the engine its view works with is still up.
  app.unloadMainInterface();
  stopEngine();
}

// These references hold only while the main interface is loaded; unloading it frees the window and
// the view.
ZindleAppDelegate& AppTest::delegate() const { return *static_cast<ZindleAppDelegate*>(app.delegate()); }
EAGLView& AppTest::view() const { return *delegate().glView; }
UIWindow& AppTest::window() const { return *app.window(); }

namespace {

// Lowest byte first whatever the host's order: 1.0f, 0x3F800000, becomes 00 00 80 3F.
void put(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put(std::vector<unsigned char>& b, float f) { put(b, bitCast<uint32_t>(f)); }

}  // namespace

// The order of the calls is the file's layout: five blocks of four floats fill bytes 0 to 79, the
// echo's rate sits at 80, base at 92, range at 96, and the distortions end the file at 116 bytes.
std::vector<unsigned char> Settings::bytes() const {
  std::vector<unsigned char> b;
  for (const float* block : {volume, attack, decay, sustain, release})
    for (int i = 0; i < 4; ++i) put(b, block[i]);
  put(b, uint32_t(delayRate));
  put(b, delayFeedback);
  put(b, masterVolume);
  put(b, base);
  put(b, range);
  for (int32_t d : distortion) put(b, uint32_t(d));
  return b;
}

float floatAt(const std::vector<unsigned char>& file, size_t offset) {
  // NaN equals nothing, so a file cut short fails an equality check instead of being read past its
  // end.
  if (file.size() < offset + 4) return std::numeric_limits<float>::quiet_NaN();
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | file[offset + size_t(i)];
  return bitCast<float>(v);
}

const char* zindleBinary() { return ZINDLE_BINARY; }

ZindleRun runZindle(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& folder, const ZindleInterrupt& interrupt, const std::string& input,
                    bool unprivileged) {
  constexpr uid_t kNobody = 65534;
  std::string errorsPath = scratchPattern("stderr"), outputPath = scratchPattern("stdout");
  // mkstemp writes the final name into the string. Files rather than pipes let the child write any
  // amount while the parent only waits.
  int errorsFd = mkstemp(errorsPath.data()), outputFd = mkstemp(outputPath.data());
  // GL's shader cache goes under XDG_CACHE_HOME (else HOME/.cache); where
  // that cannot be written, Mesa says so on stderr, which a run must keep empty.
  const std::string cache = makeScratchFolder("cache");
  const bool dropRoot = unprivileged && geteuid() == 0;
  if (dropRoot) chmod(cache.c_str(), 0777);
  ZindleRun run;
  pid_t child = fork();
  if (child == 0) {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    dup2(errorsFd, 2);
    dup2(outputFd, 1);
    // _exit, not exit, so that the child never runs the handlers or flushes the buffers it copied
    // from the test process.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    // Opened after the chdir, so a relative path is looked up in `folder`.
    if (!input.empty()) dup2(open(input.c_str(), O_RDONLY), 0);
    // Applied after the scratch cache is set, so an entry may override XDG_CACHE_HOME too.
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      std::string name = e.substr(0, eq), value = e.substr(eq + 1);
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Last, so that the folder and the input are reached as the test reaches them.
    if (dropRoot && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(kCannotDropRoot);
    std::vector<char*> argv{const_cast<char*>(ZINDLE_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZINDLE_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  bool reaped = false;
  // With no signal asked for, the loop is skipped and the blocking wait below does the work. A
  // child that ends first is reaped here and never signalled; `ready` must be callable whenever
  // `signal` is set.
  while (interrupt.signal && !(reaped = waitpid(child, &status, WNOHANG) == child)) {
    if (interrupt.ready()) {
      kill(child, interrupt.signal);
      break;
    }
    usleep(2000);
  }
  if (!reaped) waitpid(child, &status, 0);
  // Death by signal is told the shell's way: SIGKILL, 9, gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(errorsFd);
  close(outputFd);
  std::ifstream errors(errorsPath), output(outputPath);
  run.errors.assign(std::istreambuf_iterator<char>(errors), {});
  run.output.assign(std::istreambuf_iterator<char>(output), {});
  std::remove(errorsPath.c_str());
  std::remove(outputPath.c_str());
  std::filesystem::remove_all(cache);
  return run;
}

OwnXServer::OwnXServer() {
  int fds[2];
  // Failing here leaves pid_ at -1 and the display empty, so the destructor has nothing to stop.
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 3);
    int quiet = open("/dev/null", O_WRONLY);  // its complaints, where it cannot start, are not the test's
    dup2(quiet, 1);
    dup2(quiet, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x1000x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy closed, a server that dies early ends the pipe, and poll returns at
  // once instead of after its ten seconds.
  close(fds[1]);
  pollfd ready{fds[0], POLLIN, 0};
  char number[16] = "";
  if (pid_ > 0 && poll(&ready, 1, 10000) == 1) {
    ssize_t n = read(fds[0], number, sizeof number - 1);
    // The number comes with a newline: "99\n" is three bytes and gives ":99". End of file, an
    // error or a lone newline leaves the display empty.
    if (n > 1) display_ = ":" + std::string(number, size_t(n - 1));
  }
  close(fds[0]);
}

OwnXServer::~OwnXServer() {
  // kill with -1 would signal every process it may reach, and with 0 the test's own group.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::vector<int16_t> readRecording(const std::string& path) {
  std::vector<unsigned char> file = readFile(path);
  if (file.size() < 44 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 36, "data", 4) != 0)
    return {};
  uint32_t dataBytes =
      uint32_t(file[40]) | uint32_t(file[41]) << 8 | uint32_t(file[42]) << 16 | uint32_t(file[43]) << 24;
  // The stated length must match the rest exactly: a 52-byte file must say 8, and yields four
  // samples, two per frame. A mismatch returns the same empty vector as a recording with no sound.
  if (dataBytes != file.size() - 44) return {};
  std::vector<int16_t> frames(dataBytes / 2);
  if (!frames.empty()) std::memcpy(frames.data(), file.data() + 44, frames.size() * 2);
  return frames;
}

void expectTheTakeReplays(const TempDir& dir) {
  ZindleRun replay = runZindle({"--headless", dir.file("take.txt"), "--settings", dir.file("take.txt.data"), "--record",
                                dir.file("again.wav"), "--resources", appResources()});
  EXPECT_EQ(replay.status, 0) << replay.errors;
  // Whole files are compared, headers included, so a single differing sample fails.
  EXPECT_EQ(readFile(dir.file("again.wav")), readFile(dir.file("glide.wav")));
}
