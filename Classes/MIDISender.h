// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the instrument plays, as MIDI messages: once a render, on the audio
// thread, from what the voices play (the pitch of their increment, the
// horizontal position of their cutoff, whether a note is held), so that a
// message goes with the frames it was heard in and a replayed take sends the
// same ones at the same frames.
//
// Each note that starts (a touch going down, a key pressed, or a key that a
// legato glide moves to) goes out on the next channel (MPE: the member
// channels in turn; plain: channel 1): first the bend for the exact pitch
// and CC 74 for the position (0 at the left edge, 127 at the right), then
// the note on, the nearest note for a touch and the key's own for a key;
// then at most one bend and one CC 74 a render while they change; the note
// off once no voice is held. A pitch past the bend range of its note starts
// a new note. The configuration goes first, at frame 0.
// Leaves out: velocity (the voice has none), aftertouch.
#pragma once

#include <cstdint>

#include "MIDIOut.h"

// Main thread, before AudioInit: where the messages go from the first render
// on (nullptr, or a stream with no reader: nowhere, and nothing is made).
void sendPlayedMIDI(MIDIOutStream* stream);

// Main thread: a note starts with the voices just started or moved; `key`
// is its key's note, or -1 for a touch (its pitch picks the note).
void startPlayedNote(int key);
