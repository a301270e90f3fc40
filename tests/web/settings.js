// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// node tests/web/settings.js KIND FILE: writes a settings file for the render
// checks. full: every value away from its default, an echo among them;
// short: its first 100 bytes (no clipping values); damaged: an echo longer
// than the ring, a NaN volume and a negative zero.
'use strict';
const fs = require('fs');

const [kind, file] = process.argv.slice(2);
const b = Buffer.alloc(116);
const floats = (at, values) => values.forEach((v, i) => b.writeFloatLE(v, at + 4 * i));
floats(0, [0.3, 0.2, 0.7, 0.1]);       // volumes
floats(16, [1.05, 1.0, 0.9, 1.08]);    // attack
floats(32, [0.05, 0.02, 0.1, 0.0]);    // decay
floats(48, [0.4, 0.5, 0.3, 0.6]);      // sustain
floats(64, [0.2, 0.5, 0.3, 0.9]);      // release
b.writeInt32LE(11025, 80);             // echo length
floats(84, [0.5, 0.8, 0.2, 0.9]);      // feedback, master, base, range
[30000, 65535, 20000, 65535].forEach((v, i) => b.writeInt32LE(v, 100 + 4 * i));
if (kind === 'damaged') {
  b.writeInt32LE(1000000000, 80);
  b.writeFloatLE(NaN, 4);
  b.writeFloatLE(-0, 12);
}
fs.writeFileSync(file, kind === 'short' ? b.subarray(0, 100) : b);
