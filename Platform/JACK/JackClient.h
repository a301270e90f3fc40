// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument's one JACK client, "Zindle", and the parts whose ports it
// holds (the sound's outputs, the MIDI input): each part registers its own
// ports on it and gets its share of every period from the client's one
// process callback.
//
// Implements: opening the client on a running server (never starting one)
// with libjack's own diagnostics held off, when the first part joins; parts
// joining and leaving while it runs; the client closed with its last part;
// a lost server told to the main thread (the caller's action, on JACK's
// thread), the client closed then and each part told, the parts kept; the
// client opened again with every part's ports (reopen, or a part joining);
// the server's xruns counted; connections told to the parts; the server's
// physical ports listed.
// Leaves out: starting a server, session management, latency callbacks,
// transport, a server's renaming of the client.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

// One owner of ports on the client. attach, connect, detach and lost run on
// the main thread; process on JACK's thread (no allocation, no lock, no
// wait, no I/O), only between attach and detach or lost; portConnected on
// another of JACK's threads, in the same span.
class JackPart {
 public:
  // The part's ports on `client`, before the part's first period; false,
  // with `reason`, when JACK refuses one.
  virtual bool attach(jack_client_t* client, std::string& reason) = 0;
  // The client is active: connections to other clients' ports.
  virtual void connect(jack_client_t* client) = 0;
  // The part leaves the running client: its ports go.
  virtual void detach(jack_client_t* client) = 0;
  // The server went away, and the ports with the client.
  virtual void lost() = 0;
  // `frames`: the period.
  virtual void process(uint32_t frames) = 0;
  // Two ports were connected, `a`'s output to `b`'s input (JACK's port
  // ids), on one of JACK's threads other than process's: only atomics.
  virtual void portConnected(jack_client_t*, uint32_t /*a*/, uint32_t /*b*/) {}

 protected:
  ~JackPart() = default;
};

class JackClient {
 public:
  // `lostAction` runs on one of JACK's threads when the server goes away;
  // the main thread is then to call handleLoss.
  explicit JackClient(std::function<void()> lostAction = nullptr);
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;
  ~JackClient();

  // The part's ports on the client, opened first if it is not (with every
  // other part's); false, with `reason`, when there is no server or the
  // part's ports were refused: a new part has not joined (one that had
  // joined before a loss stays, for the next opening).
  bool join(JackPart& part, std::string& reason);
  // The part's ports taken away; the client closes with its last part.
  void leave(JackPart& part);
  // After a loss: the client opened again, with every part's ports (a
  // server still away is left for a later call).
  void reopen();
  // After the lost action: the client closed, each part detached and told.
  void handleLoss();

  jack_client_t* handle() const { return client_; }
  // The periods the server reported late or lost while the client was open
  // (its xruns), over every opening; any thread may read it.
  uint64_t xruns() const { return xruns_.load(std::memory_order_relaxed); }

 private:
  static constexpr int kMaxParts = 4;  // the sound, MIDI in and out, and room for one more
  static int process(uint32_t frames, void* self);
  static void shutdown(void* self);
  static int xrun(void* self);
  static void connected(uint32_t a, uint32_t b, int connect, void* self);
  bool open(std::string& reason);
  void close();
  bool attachAt(int slot, std::string& reason);
  void stopAt(int slot);
  int slotOf(const JackPart* part) const;
  bool hasParts() const;

  std::function<void()> lostAction_;
  jack_client_t* client_ = nullptr;
  JackPart* parts_[kMaxParts]{};  // main thread: every part that has joined
  // What JACK's thread calls: a part from its attach to its detach.
  std::atomic<JackPart*> running_[kMaxParts]{};
  std::atomic<bool> busy_{false};  // the callback is running
  std::atomic<bool> lost_{false};
  std::atomic<uint64_t> xruns_{0};
};

// The server's physical ports of a type and direction (JACK's flags), in the
// server's order; false, with `reason`, when no server is running.
bool listJackPorts(const char* type, unsigned long flags, std::vector<std::string>& names, std::string& reason);
// The same, on an open client.
std::vector<std::string> jackPorts(jack_client_t* client, const char* type, unsigned long flags);
