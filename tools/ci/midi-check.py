#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The MIDI stages' checks of what --midi-out and --record-midi send, read
# with Debian's python3-mido (the system's Python: a pyenv one lacks it).
#
#   midi-check.py file FILE.mid         the file's form, the configuration
#                                       first, each note's CC 74 (and bend,
#                                       but for a key) before it, the member channels in
#                                       turn; prints "on TICK NOTE HZ" for each
#                                       note on (HZ: its decoded pitch) and
#                                       "off TICK NOTE" for each note off
#   midi-check.py configured READ.txt  exit status 0 once zindle_midireader
#                                       has read the whole configuration
#   midi-check.py same READ.txt FILE.mid
#                                       zindle_midireader's messages: the
#                                       configuration first, then the file's
#                                       own messages, the same and in order
# Exit status 0, or 1 with the fault on stderr.
import sys

import mido

RANGE = 48  # semitones each way on a member channel


def rpn(channel, number, value, fine):
    cc = 0xB0 | channel
    out = [(cc, 101, 0), (cc, 100, number), (cc, 6, value)]
    if fine:
        out.append((cc, 38, 0))
    return out + [(cc, 101, 127), (cc, 100, 127)]


# The lower zone of 15 members, the manager's bend range 2, each member's 48.
CONFIGURATION = rpn(0, 6, 15, False) + rpn(0, 0, 2, True)
for member in range(1, 16):
    CONFIGURATION += rpn(member, 0, RANGE, True)


def fail(why):
    print("midi-check: " + why, file=sys.stderr)
    sys.exit(1)


def is_configuration(message):
    return (message[0] & 0xF0) == 0xB0 and message[1] in (6, 38, 100, 101)


def file_messages(path):
    f = mido.MidiFile(path)
    if f.type != 0 or len(f.tracks) != 1 or f.ticks_per_beat != 22050:
        fail(f"{path}: not a type 0 file of one track at 22050 ticks a quarter")
    tick, out, tempo = 0, [], None
    for m in f.tracks[0]:
        tick += m.time
        if m.is_meta:
            if m.type == "set_tempo":
                tempo = (tick, m.tempo)
            continue
        out.append((tick, tuple(m.bytes())))
    if tempo != (0, 500000):
        fail(f"{path}: the tempo is {tempo}, not 500000 us at tick 0")
    return out


def check_file(path):
    messages = file_messages(path)
    start = [b for t, b in messages[: len(CONFIGURATION)] if t == 0]
    if start != CONFIGURATION:
        fail(f"{path}: the configuration is not first, at tick 0: {start[:8]}...")
    bends, brightness, last_channel = {}, {}, 0
    for tick, b in messages[len(CONFIGURATION):]:
        kind, channel = b[0] & 0xF0, b[0] & 0x0F
        if channel == 0:
            fail(f"{path}: tick {tick}: a played message on the manager channel")
        if kind == 0xE0:
            bends[channel] = (tick, b[1] | b[2] << 7)
        elif kind == 0xB0 and b[1] == 74:
            brightness[channel] = tick
        elif kind == 0x90:
            # A key's note at its own pitch comes with no bend.
            if brightness.get(channel) != tick:
                fail(f"{path}: tick {tick}: the note on channel {channel + 1} has no CC 74 just before it")
            if channel != last_channel % 15 + 1:
                fail(f"{path}: tick {tick}: channel {channel + 1} after {last_channel + 1}, not the next member")
            last_channel = channel
            pitch = b[1] + (bends.get(channel, (0, 8192))[1] - 8192) * RANGE / 8192
            print(f"on {tick} {b[1]} {440 * 2 ** ((pitch - 69) / 12):.4f}")
        elif kind == 0x80:
            print(f"off {tick} {b[1]}")


def read_messages(read_path):
    read = []
    with open(read_path) as f:
        for line in f:
            words = line.split()
            read.append(tuple(int(w, 16) for w in words[1:]))
    return read


def check_configured(read_path):
    read = read_messages(read_path)
    if read[: len(CONFIGURATION)] != CONFIGURATION:
        sys.exit(1)


def check_same(read_path, path):
    read = read_messages(read_path)
    if read[: len(CONFIGURATION)] != CONFIGURATION:
        first = next((i for i, (a, b) in enumerate(zip(read, CONFIGURATION)) if a != b), len(read))
        fail(f"{read_path}: the reader's first messages are not the configuration: they part at {first} of "
             f"{len(CONFIGURATION)}: {read[first:first + 3]}")
    got = [b for b in read[len(CONFIGURATION):] if not is_configuration(b)]
    sent = [b for t, b in file_messages(path) if not is_configuration(b)]
    if got != sent:
        first = next((i for i, (a, b) in enumerate(zip(got, sent)) if a != b), min(len(got), len(sent)))
        fail(f"the port sent {len(got)} messages, the file holds {len(sent)}; they part at {first}: "
             f"{got[first:first + 3]} / {sent[first:first + 3]}")
    print(f"{len(got)} messages, the same on the port and in the file")


if len(sys.argv) == 3 and sys.argv[1] == "file":
    check_file(sys.argv[2])
elif len(sys.argv) == 3 and sys.argv[1] == "configured":
    check_configured(sys.argv[2])
elif len(sys.argv) == 4 and sys.argv[1] == "same":
    check_same(sys.argv[2], sys.argv[3])
else:
    fail("usage: midi-check.py file FILE.mid | configured READ.txt | same READ.txt FILE.mid")
