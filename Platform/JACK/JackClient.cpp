// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The one JACK client (see JackClient.h). The main thread changes which
// parts JACK's thread calls one slot at a time: a part is put in its slot
// once its ports exist, and taken out before they go, the main thread then
// waiting for a period in flight to end (the busy flag, both sides
// sequentially consistent, so that a period that still saw the part is seen
// running).
#include "JackClient.h"

#include <jack/jack.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "QuietStderr.h"

namespace {

constexpr const char* kClientName = "Zindle";

// libjack prints to stderr when there is no server, through its handlers and
// (its metadata store) straight to the descriptor: the caller says the one reason.
void quietJack(const char*) {}

jack_client_t* openQuietly() {
  jack_set_error_function(quietJack);
  jack_set_info_function(quietJack);
  jack_status_t status{};
  QuietStderr quiet;
  return jack_client_open(kClientName, JackNoStartServer, &status);
}

constexpr const char* kNoServer = "no JACK server is running";

}  // namespace

std::vector<std::string> jackPorts(jack_client_t* client, const char* type, unsigned long flags) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, type, flags | JackPortIsPhysical);
  for (const char** p = ports; p && *p; ++p) names.emplace_back(*p);
  jack_free(ports);
  return names;
}

bool listJackPorts(const char* type, unsigned long flags, std::vector<std::string>& names, std::string& reason) {
  jack_client_t* client = openQuietly();
  if (!client) {
    reason = kNoServer;
    return false;
  }
  names = jackPorts(client, type, flags);
  jack_client_close(client);
  return true;
}

JackClient::JackClient(std::function<void()> lostAction) : lostAction_(std::move(lostAction)) {}

JackClient::~JackClient() { close(); }

// A part new to the client joins it as its ports are made: on the open
// client at once, else with the client's opening (and every other part's).
bool JackClient::join(JackPart& part, std::string& reason) {
  int slot = slotOf(&part);
  const bool member = slot >= 0;
  if (!member) slot = slotOf(nullptr);
  if (slot < 0) {
    reason = "the JACK client has no room for another part";
    return false;
  }
  parts_[slot] = &part;
  if (!client_) {
    open(reason);
  } else if (!running_[slot].load() && attachAt(slot, reason)) {
    part.connect(client_);
  }
  if (running_[slot].load()) return true;
  if (!member) parts_[slot] = nullptr;
  return false;
}

void JackClient::leave(JackPart& part) {
  const int slot = slotOf(&part);
  if (slot < 0) return;
  if (running_[slot].load()) {
    stopAt(slot);
    part.detach(client_);
  }
  parts_[slot] = nullptr;
  if (!hasParts()) close();
}

void JackClient::reopen() {
  std::string reason;
  if (!client_ && hasParts()) open(reason);
}

// The client with every part's ports, each part running before activation
// (so that its outputs are written from the first period), then connected.
// A part whose ports are refused is left out (its attach said why).
bool JackClient::open(std::string& reason) {
  client_ = openQuietly();
  if (!client_) {
    reason = kNoServer;
    return false;
  }
  lost_.store(false);
  jack_set_process_callback(client_, process, this);
  jack_on_shutdown(client_, shutdown, this);
  jack_set_xrun_callback(client_, xrun, this);
  jack_set_port_connect_callback(client_, connected, this);
  for (int slot = 0; slot < kMaxParts; ++slot)
    if (parts_[slot] && !attachAt(slot, reason)) parts_[slot] = nullptr;
  if (!hasParts()) {
    close();
    return false;
  }
  if (jack_activate(client_) != 0) {
    reason = "the JACK client could not be activated";
    for (int slot = 0; slot < kMaxParts; ++slot)
      if (running_[slot].load()) {
        running_[slot].store(nullptr);
        parts_[slot]->detach(nullptr);
      }
    close();
    return false;
  }
  for (JackPart* part : parts_)
    if (part) part->connect(client_);
  return true;
}

// Every slot is empty by now (JACK's thread is out of the parts).
void JackClient::close() {
  if (client_) jack_client_close(client_);  // returns once process() has ended
  client_ = nullptr;
}

bool JackClient::attachAt(int slot, std::string& reason) {
  if (!parts_[slot]->attach(client_, reason)) return false;
  running_[slot].store(parts_[slot], std::memory_order_seq_cst);
  return true;
}

void JackClient::stopAt(int slot) {
  running_[slot].store(nullptr, std::memory_order_seq_cst);
  while (busy_.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

bool JackClient::hasParts() const {
  return std::any_of(std::begin(parts_), std::end(parts_), [](const JackPart* p) { return p != nullptr; });
}

int JackClient::slotOf(const JackPart* part) const {
  for (int slot = 0; slot < kMaxParts; ++slot)
    if (parts_[slot] == part) return slot;
  return -1;
}

// The ports went with the server: the client is closed, every part told,
// and kept for the client's next opening.
void JackClient::handleLoss() {
  if (!lost_.exchange(false)) return;  // a client already closed
  for (int slot = 0; slot < kMaxParts; ++slot) running_[slot].store(nullptr);
  close();
  for (JackPart* part : parts_)
    if (part) {
      part->detach(nullptr);
      part->lost();
    }
}

// On whichever JACK thread noticed: only a flag and the caller's action, no JACK call.
void JackClient::shutdown(void* owner) {
  auto* self = static_cast<JackClient*>(owner);
  self->lost_.store(true);
  if (self->lostAction_) self->lostAction_();
}

// ---- JACK's thread: no allocation, no lock, no wait, no I/O. ----

int JackClient::process(uint32_t frames, void* owner) {
  auto* self = static_cast<JackClient*>(owner);
  self->busy_.store(true, std::memory_order_seq_cst);
  for (std::atomic<JackPart*>& slot : self->running_)
    if (JackPart* part = slot.load(std::memory_order_seq_cst)) part->process(frames);
  self->busy_.store(false, std::memory_order_release);
  return 0;
}

void JackClient::connected(uint32_t a, uint32_t b, int connect, void* owner) {
  auto* self = static_cast<JackClient*>(owner);
  if (!connect) return;
  for (std::atomic<JackPart*>& slot : self->running_)
    if (JackPart* part = slot.load(std::memory_order_seq_cst)) part->portConnected(self->client_, a, b);
}

int JackClient::xrun(void* owner) {
  static_cast<JackClient*>(owner)->xruns_.fetch_add(1, std::memory_order_relaxed);
  return 0;
}
