// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The files a run names to write: a run that ends at its start leaves every
// file as it was, and an output never writes through a link the user did
// not name, nor waits on a FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"

namespace {

namespace fs = std::filesystem;

// Every name beneath `dir` with what it is: a file's size and a checksum of
// its bytes, a link's target, or its kind.
std::string folderState(const std::string& dir) {
  std::string state;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    state += fs::relative(e.path(), dir).string() + ": ";
    if (e.is_symlink()) {
      state += "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      const std::vector<unsigned char> bytes = readFile(e.path().string());
      state += std::to_string(bytes.size()) + " bytes, " +
               std::to_string(std::hash<std::string>{}(std::string(bytes.begin(), bytes.end())));
    } else {
      state += e.is_directory() ? "folder" : "other";
    }
    state += "\n";
  }
  return state;
}

void expectOneLine(const ZindleRun& run, int status, const std::string& says) {
  EXPECT_EQ(run.status, status) << run.errors;
  EXPECT_NE(run.errors.find(says), std::string::npos) << says << "\nin: " << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  EXPECT_EQ(run.errors.rfind("zindle: ", 0), 0u) << run.errors;
}

bool droppedNoRoot(const ZindleRun& run) { return run.status == kCannotDropRoot || run.status == 127; }

// Killed after ten seconds: a run that waits on a FIFO would never end.
ZindleRun runUnlessHung(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                        bool unprivileged = false) {
  const auto start = std::chrono::steady_clock::now();
  const ZindleInterrupt hung{SIGKILL,
                             [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(10); }};
  return runZindle(args, env, "", hung, "", unprivileged);
}

// A socket bound at `dir`/`name`, by a path relative to `dir` (a socket's
// whole path must fit in 108 bytes, a scratch folder's may not), or -1.
int listeningSocket(const std::string& dir, const std::string& name) {
  const int here = open(".", O_RDONLY | O_DIRECTORY);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool bound = here >= 0 && fd >= 0 && chdir(dir.c_str()) == 0 &&
                     bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (here >= 0 && fchdir(here) != 0) std::abort();  // the tests after it would run elsewhere
  if (here >= 0) close(here);
  if (!bound && fd >= 0) close(fd);
  return bound ? fd : -1;
}

// Each way a run can end before it plays, with outputs that are there
// already (and must stay byte for byte) and with outputs that are not (and
// must not be made).
TEST(RunOutputs, ARunThatEndsAtItsStartLeavesEveryFileAsItWas) {
  TempDir scratch;
  const std::string& dir = scratch.path;
  chmod(dir.c_str(), 0777);  // for nobody
  fs::copy(appResources(), dir + "/res", fs::copy_options::recursive);
  for (const char* folder : {"/res", "/res/Zindle.app"}) chmod((dir + folder).c_str(), 0755);
  writeText(dir + "/play.txt", "at 10 down 160 240\nat 500 up 160 240\nend 1000\n");
  writeText(dir + "/shot.txt", "at 0 screenshot link.png\nend 10\n");
  writeText(dir + "/keep.wav", std::string(1000, 'w'));
  writeText(dir + "/keep.txt", "at 0 down 1 2\nend 3\n");
  writeFile(dir + "/keep.txt.data", Settings{}.bytes());
  fs::create_directory(dir + "/docs");
  writeFile(dir + "/docs/data", Settings{}.bytes());
  for (const char* name : {"keep.wav", "keep.txt", "keep.txt.data"}) chmod((dir + "/" + name).c_str(), 0666);
  chmod((dir + "/docs").c_str(), 0555);  // read-only, for nobody
  fs::create_symlink("keep.wav", dir + "/link.png");
  ASSERT_EQ(mkfifo((dir + "/fifo.wav").c_str(), 0666), 0);
  const std::string docs = "--documents=" + dir + "/docs", res = "--resources=" + dir + "/res";
  const std::string play = dir + "/play.txt";
  const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
  struct Case {
    const char* what;
    std::vector<std::string> args;  // REC and TAKE stand for the recording and the take
    std::vector<std::string> env;
    int status;
    std::string says;
    bool unprivileged = false;  // root would write in the read-only folder
  };
  const Case cases[] = {
      {"a bad option value",
       {"--headless", play, docs, res, "--voice", "none such", "--record", "REC", "--record-script", "TAKE"},
       {},
       2,
       "there is no such voice"},
      {"an unwritable take",
       {"--headless", play, docs, res, "--record", "REC", "--record-script", dir + "/no/such/take.txt"},
       {},
       2,
       "cannot write the take to"},
      {"a missing script",
       {"--headless", dir + "/missing.txt", docs, res, "--record", "REC", "--record-script", "TAKE"},
       {},
       2,
       "cannot read the script"},
      {"a missing script, with a documents folder to make",
       {"--headless", dir + "/missing.txt", "--documents", dir + "/made/docs", res, "--record", "REC",
        "--record-script", "TAKE"},
       {},
       2,
       "cannot read the script"},
      {"a read-only documents folder with --default-settings",
       {"--headless", play, docs, res, "--default-settings", "--record", "REC", "--record-script", "TAKE"},
       {},
       1,
       "cannot keep the old settings as " + dir + "/docs/data.bak",
       true},
      {"no display for a window run",
       {docs, res, "--record", "REC", "--record-script", "TAKE"},
       noDisplay,
       1,
       "--headless SCRIPT"},
      {"a sound output that is not there",
       {"--device", "No Such Output", docs, res, "--record", "REC", "--record-script", "TAKE"},
       {"SDL_AUDIODRIVER=dummy", "DISPLAY=", "WAYLAND_DISPLAY="},
       2,
       "no such sound output"},
      {"a recording into a FIFO",
       {"--headless", play, docs, res, "--record", dir + "/fifo.wav", "--record-script", "TAKE"},
       {},
       2,
       "fifo.wav: it is a FIFO, not a regular file"},
      {"a screenshot through a link",
       {"--headless", dir + "/shot.txt", docs, res, "--shots", dir, "--record", "REC", "--record-script", "TAKE"},
       {},
       2,
       "link.png: it is a symbolic link"},
      {"a take over the script it plays",
       {"--headless", play, docs, res, "--record", "REC", "--record-script", play},
       {},
       2,
       "that is the script " + play + " it plays"},
  };
  const std::string before = folderState(dir);
  for (const char* made : {"keep", "new"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", outputs " + made);
      std::vector<std::string> args = c.args;
      for (std::string& a : args) {
        if (a == "REC") a = dir + "/" + made + ".wav";
        if (a == "TAKE") a = dir + "/" + made + ".txt";
      }
      ZindleRun run = runUnlessHung(args, c.env, c.unprivileged);
      if (c.unprivileged && droppedNoRoot(run)) continue;
      expectOneLine(run, c.status, c.says);
      EXPECT_EQ(folderState(dir), before);
    }
  }
  chmod((dir + "/docs").c_str(), 0755);
}

// A file standing where an output goes that is not a regular one is refused
// at once (never waited on); a link is refused where the user did not name
// it, and followed where the user did.
TEST(RunOutputs, ANonRegularFileOrAnUnnamedLinkAtAnOutputIsRefusedWithoutWaiting) {
  TempDir scratch;
  const std::string& dir = scratch.path;
  writeText(dir + "/play.txt", "at 10 down 160 240\nat 500 up 160 240\nend 1000\n");
  writeText(dir + "/shots.txt", "at 0 screenshot fifo.png\nend 10\n");
  writeText(dir + "/precious.txt", "keep me");
  fs::create_symlink(dir + "/precious.txt", dir + "/linked.txt.data");
  fs::create_symlink(dir + "/nothing-yet.txt", dir + "/dangling.txt.data");
  for (const char* fifo : {"fifo.txt.data", "fifo.wav", "pipe.txt", "read.wav", "fifo.png", "fifo.mid"})
    ASSERT_EQ(mkfifo((dir + "/" + fifo).c_str(), 0600), 0);
  fs::create_directory(dir + "/folder.txt.data");
  fs::create_directory(dir + "/folder.wav");
  fs::create_symlink(dir + "/both.wav", dir + "/both.mid");
  const std::string socketPath = dir + "/socket.wav";
  const int socket = listeningSocket(dir, "socket.wav");
  ASSERT_GE(socket, 0);
  // A FIFO someone reads: opening it to write would not fail, but it is no file.
  const int reader = open((dir + "/read.wav").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string docs = "--documents=" + dir + "/docs", res = "--resources=" + appResources();
  struct Case {
    std::vector<std::string> outputs;
    std::string says;
  };
  const Case cases[] = {
      {{"--record-script", dir + "/linked.txt"}, "linked.txt.data: it is a symbolic link, not a regular file"},
      {{"--record-script", dir + "/dangling.txt"}, "dangling.txt.data: it is a symbolic link, not a regular file"},
      {{"--record-script", dir + "/pipe.txt"}, "pipe.txt: it is a FIFO, not a regular file"},
      {{"--record-script", dir + "/fifo.txt"}, "fifo.txt.data: it is a FIFO, not a regular file"},
      {{"--record-script", dir + "/folder.txt"}, "folder.txt.data: it is a folder"},
      {{"--record-script", "/dev/null"}, "/dev/null: it is a device, not a regular file"},
      {{"--record", dir + "/fifo.wav"}, "fifo.wav: it is a FIFO, not a regular file"},
      {{"--record", dir + "/read.wav"}, "read.wav: it is a FIFO, not a regular file"},
      {{"--record", dir + "/folder.wav"}, "folder.wav: it is a folder"},
      {{"--record", socketPath}, "socket.wav: it is a socket, not a regular file"},
      {{"--shots", dir}, "fifo.png: it is a FIFO, not a regular file"},
      {{"--record-midi", dir + "/fifo.mid"}, "fifo.mid: it is a FIFO, not a regular file"},
      {{"--record", dir + "/both.wav", "--record-midi", dir + "/both.mid"},
       "--record-midi " + dir + "/both.mid: that is the file --record writes; give each its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"--headless", dir + (c.outputs[0] == "--shots" ? "/shots.txt" : "/play.txt"), docs,
                                     res};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    ZindleRun run = runUnlessHung(args);
    expectOneLine(run, 2, c.says);
  }
  close(reader);
  close(socket);
  EXPECT_EQ(readFile(dir + "/precious.txt"), std::vector<unsigned char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_FALSE(fs::exists(dir + "/nothing-yet.txt"));
  for (const char* take : {"dangling.txt", "fifo.txt", "folder.txt"})
    EXPECT_FALSE(fs::exists(dir + "/" + take)) << take << ": the take it made is gone again";

  // A link the user named is theirs to follow.
  writeText(dir + "/old.wav", "an older recording");
  fs::create_symlink(dir + "/old.wav", dir + "/named.wav");
  ZindleRun named = runZindle({"--headless", dir + "/play.txt", docs, res, "--record", dir + "/named.wav"});
  EXPECT_EQ(named.status, 0) << named.errors;
  EXPECT_TRUE(fs::is_symlink(dir + "/named.wav"));
  EXPECT_GT(readRecording(dir + "/old.wav").size(), 0u) << "the recording went through the link";
}

}  // namespace
