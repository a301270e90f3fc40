// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// zindle_midireader: a JACK client that writes down every MIDI message that
// reaches its input, for the JACK stage of CI to compare with what the
// instrument meant to send.
//
//   zindle_midireader SOURCE-PORT OUT-FILE
//
// Connects SOURCE-PORT (e.g. Zindle:midi_out) to its input "in" and, until
// SIGTERM or SIGINT, writes one line a message to OUT-FILE: the period it
// came in (counted from 0), then its bytes in hex ("3 e1 00 41"). Exit status
// 0, 1 when the server or the port is missing, 2 on bad arguments.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

struct Event {
  uint64_t period;
  uint8_t size;
  uint8_t bytes[3];
};

jack_port_t* input = nullptr;
jack_ringbuffer_t* ring = nullptr;
uint64_t period = 0;
volatile std::sig_atomic_t quit = 0;

int process(jack_nframes_t frames, void*) {
  void* buffer = jack_port_get_buffer(input, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size > 3) continue;
    Event e{period, uint8_t(event.size), {}};
    for (size_t b = 0; b < event.size; ++b) e.bytes[b] = event.buffer[b];
    if (jack_ringbuffer_write_space(ring) >= sizeof e)
      jack_ringbuffer_write(ring, reinterpret_cast<char*>(&e), sizeof e);
  }
  ++period;
  return 0;
}

void drain(FILE* out) {
  Event e;
  while (jack_ringbuffer_read(ring, reinterpret_cast<char*>(&e), sizeof e) == sizeof e) {
    std::fprintf(out, "%llu", static_cast<unsigned long long>(e.period));
    for (size_t b = 0; b < e.size; ++b) std::fprintf(out, " %02x", e.bytes[b]);
    std::fputc('\n', out);
  }
  std::fflush(out);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zindle_midireader SOURCE-PORT OUT-FILE\n");
    return 2;
  }
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 2;
  jack_client_t* client = jack_client_open("zindle_midireader", JackNoStartServer, nullptr);
  if (!client) return 1;
  ring = jack_ringbuffer_create(1 << 20);
  input = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, process, nullptr);
  if (!input || jack_activate(client) != 0 || jack_connect(client, argv[1], jack_port_name(input)) != 0) {
    jack_client_close(client);
    return 1;
  }
  std::signal(SIGTERM, [](int) { quit = 1; });
  std::signal(SIGINT, [](int) { quit = 1; });
  while (!quit) {
    drain(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  jack_client_close(client);
  drain(out);
  std::fclose(out);
  return 0;
}
