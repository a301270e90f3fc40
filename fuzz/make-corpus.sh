#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/: small
# crafted files (one per rule of each format), the shipped wave files, and
# wave files made by sox. Running it again gives the same files; files named
# regression-* (inputs that once crashed a target) are left alone.
set -euo pipefail
cd "$(dirname "$0")"
wav=corpus/WavLoadFuzz
settings=corpus/SettingsFuzz
script=corpus/ScriptFuzz
tuning=corpus/TuningFuzz
mkdir -p "$wav" "$settings" "$script" "$tuning"

# Little-endian words as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
bytes() { printf "$1"; }

# fmt CHANNELS RATE BLOCKALIGN BITS [FMTSIZE] [TAG]: "RIFF", size, "WAVEfmt ", the format fields.
header() {
  bytes "RIFF$(le32 100)WAVEfmt $(le32 ${5:-16})$(le16 ${6:-1})$(le16 $1)$(le32 $2)$(le32 $(($2 * $3)))$(le16 $3)$(le16 $4)"
}
chunk() { bytes "$1$(le32 $2)"; }            # identifier and size
values() { for v in "$@"; do bytes "$(le16 $v)"; done; }

{ header 1 44100 2 16; chunk data 8; values 0 1000 -1000 32767; } >"$wav/mono.wav"
{ header 2 44100 4 16; chunk data 8; values 100 -100 200 -200; } >"$wav/stereo.wav"
{ header 1 44100 2 16; chunk LIST 4; bytes "INFO"; chunk data 4; values 5 6; } >"$wav/list-before-data.wav"
{ header 1 44100 2 16; chunk LIST 3; bytes "abc"; chunk data 4; values 5 6; } >"$wav/odd-chunk-no-pad.wav"
{ header 1 44100 2 16; chunk LIST 3; bytes "abc\x00"; chunk data 4; values 5 6; } >"$wav/odd-chunk-padded.wav"
{ header 1 44100 2 16; chunk LIST 3; bytes "abc\x00"; chunk junk 1; bytes "z\x00"; chunk data 4; values 5 6; } >"$wav/odd-chunks-padded.wav"
{ header 1 44100 2 16; chunk LIST 3; bytes "abc\x00"; chunk fact 4; bytes "$(le32 2)"; chunk data 4; values 5 6; } >"$wav/padded-fact-before-data.wav"
{ header 1 44100 2 16; chunk LIST 3; bytes "abc\x00"; chunk data 9; values 1 2; } >"$wav/padded-data-short-by-5.wav"
{ header 1 44100 2 16; chunk fact 4; bytes "$(le32 2)"; chunk data 4; values 5 6; } >"$wav/fact-before-data.wav"
{ header 1 44100 2 16; chunk data 4; values 5 6; chunk fact 4; bytes "$(le32 2)"; } >"$wav/fact-after-data.wav"
{ header 1 8000 2 16; chunk data 4; values 1 2; } >"$wav/rate-8000.wav"
{ header 1 48000 2 16; chunk data 4; values 1 2; } >"$wav/rate-48000.wav"
{ header 1 7999 2 16; chunk data 4; values 1 2; } >"$wav/rate-7999.wav"
{ header 1 48001 2 16; chunk data 4; values 1 2; } >"$wav/rate-48001.wav"
{ header 1 44100 2 16 18; values 0; chunk data 4; values 1 2; } >"$wav/fmt-size-18.wav"
{ header 1 44100 1 8; chunk data 4; values 1 2; } >"$wav/bits-8.wav"
{ header 1 44100 3 24; chunk data 6; values 1 2 3; } >"$wav/bits-24.wav"
{ header 0 44100 0 16; chunk data 4; values 1 2; } >"$wav/channels-0.wav"
{ header 3 44100 6 16; chunk data 6; values 1 2 3; } >"$wav/channels-3.wav"
{ header 65535 44100 -2 16; chunk data 4; values 1 2; } >"$wav/channels-minus-1.wav"
{ header 1 44100 4 16; chunk data 4; values 1 2; } >"$wav/mono-block-align-4.wav"
{ header 1 44100 2 16 16 3; chunk data 4; values 1 2; } >"$wav/format-tag-3.wav"
{ header 1 44100 2 16; chunk data 1; bytes 'x'; } >"$wav/mono-size-1.wav"
{ header 2 44100 4 16; chunk data 3; bytes 'xyz'; } >"$wav/stereo-size-3.wav"
{ header 1 44100 2 16; chunk data 8; values 1 2; } >"$wav/data-short-by-4.wav"
{ header 1 44100 2 16; chunk data 9; values 1 2; } >"$wav/data-short-by-5.wav"
{ header 1 44100 2 16; chunk data 7; values 1 2; bytes 'z'; } >"$wav/odd-data-size.wav"
{ header 1 44100 2 16; chunk LIST 4294967295; values 1 2; } >"$wav/chunk-size-wraps.wav"
{ header 1 44100 2 16; chunk LIST 0; chunk LIST 0; chunk data 2; values 9; } >"$wav/empty-chunks.wav"
{ header 1 44100 2 16; chunk Data 2; values 9; } >"$wav/data-wrong-case.wav"
{ header 1 44100 2 16; bytes 'data'; } >"$wav/chunk-header-cut.wav"
header 1 44100 2 16 >"$wav/header-only.wav"
bytes 'RIFF' >"$wav/riff-only.wav"

cp ../Resources/Zindle.app/*.wav "$wav/"

# sox writes the header its own way: extensible formats, fact chunks, odd rates.
if command -v sox >/dev/null; then
  sox -R -V1 -n -r 44100 -c 1 -b 16 "$wav/sox-sine-mono.wav" synth 0.005 sine 440
  sox -R -V1 -n -r 48000 -c 2 -b 16 "$wav/sox-square-stereo.wav" synth 0.005 square 300
  sox -R -V1 -n -r 8000 -c 1 -b 16 "$wav/sox-noise-8k.wav" synth 0.01 whitenoise
  sox -R -V1 -n -r 22050 -c 1 -b 8 "$wav/sox-8bit.wav" synth 0.005 saw 200
  sox -R -V1 -n -r 44100 -c 1 -b 24 "$wav/sox-24bit.wav" synth 0.003 sine 1000
  sox -R -V1 -n -r 44100 -c 1 -e floating-point -b 32 "$wav/sox-float.wav" synth 0.003 sine 1000
  sox -R -V1 -n -r 44100 -c 3 -b 16 "$wav/sox-3-channels.wav" synth 0.003 sine 500
  sox -R -V1 -n -r 96000 -c 1 -b 16 "$wav/sox-96k.wav" synth 0.002 sine 500
  sox -R -V1 -n -r 44100 -c 1 -e u-law "$wav/sox-ulaw.wav" synth 0.003 sine 500
else
  echo "make-corpus: sox not found, its wave files left as they are" >&2
fi

# Settings files: raw little-endian words, as the instrument stores them.
words() { for w in "$@"; do bytes "$(le32 $w)"; done; }
ONE=0x3f800000 ATTACK=0x3f8ccccd RELEASE=0x3f8147ae MASTER=0x3f19999a HALF=0x3f000000
NAN=0x7fc00000 INF=0x7f800000 NEGINF=0xff800000 HUGE=0x7f7fffff DENORMAL=0x00000001 NEGZERO=0x80000000
defaults() {
  words 0 0 $ONE 0 $ATTACK $ATTACK $ATTACK $ATTACK 0 0 0 0 0 0 0 0 $RELEASE $RELEASE $RELEASE $RELEASE
  words 0 0 $MASTER 0 $HALF 65535 65535 65535 65535
}
defaults >"$settings/defaults"
first() { head -c "$1" "$settings/defaults"; }
after() { tail -c +"$(($1 + 1))" "$settings/defaults"; }
: >"$settings/empty"
first 3 >"$settings/cut-in-a-word"
first 100 >"$settings/no-distortion"
first 115 >"$settings/one-byte-short"
{ defaults; words 0x41200000 0x43200000; } >"$settings/with-touch"          # y 10, x 160
{ defaults; words $NAN $INF; } >"$settings/with-nan-touch"
{ defaults; bytes 'trailing bytes past the stored ones'; } >"$settings/longer"
# The sliders at their ends: quiet, gender, weight, age, broken, whisper, speed, sing, planet, surface.
words $ONE $ONE 0 0x3f000000 0x3dcccccd 0x3dcccccd 0x3dcccccd 0x3dcccccd \
  0x3e000000 0x3e000000 0x3e000000 0x3e000000 0 0 0 0 0x3c23d70a 0x3c23d70a 0x3c23d70a 0x3c23d70a \
  44100 0x3f2aaaab 0x3f8ccccd $ONE $ONE 0 65535 0 65535 >"$settings/sliders-at-right"
words $NAN $INF $NEGINF $HUGE $NAN $NAN $INF $NEGZERO $INF $NEGINF $NAN $DENORMAL $HUGE $NAN $INF $NEGINF \
  $NEGINF $NAN $INF $HUGE 0x7fffffff $INF $NAN $HUGE $INF 0x80000000 0x7fffffff 0 -1 >"$settings/non-finite"
{ first 80; words 0x7fffffff; after 84; } >"$settings/delay-rate-huge"
{ first 80; words 0xffffff00; after 84; } >"$settings/delay-rate-negative"
{ first 84; words $ONE $HUGE; after 92; } >"$settings/feedback-one-gain-huge"
{ first 88; words 0xc61c4000 0x7f000000 0x7f000000; after 100; } >"$settings/pitch-huge"
tr '\0' '\377' </dev/zero | head -c 116 >"$settings/all-ones" || true
head -c 116 /dev/zero >"$settings/all-zero"

# Scripts: one whole performance, and one file for each way to be refused.
s() { printf '%b' "$2" >"$script/$1"; }
s performance 'at 0 screenshot before.png\nat 10 down 160 240   # the middle\nat 10.5 move 0 0\nat 12.000001 up 320 480\n\tat 20 resign\nat 20 active\nat 30 memory\nat 31 interrupt begin\nat 32 interrupt end\nat 33 terminate\nend 40\n'
s corners 'at 0 down 300 31.9\nat 1 up 300 31.9\nat 2 down 300 448.5\nat 3 up 300 448.5\nend 4'
s crlf 'at 0 down 1 1\r\nat 1 up 1 1\r\nend 2\r\n'
s only-end 'end 0'
s empty ''
s no-end 'at 0 down 1 1\nat 1 up 1 1\n'
s unknown-verb 'at 0 play 1 1\nend 1'
s negative-time 'at -1 resign\nend 1'
s time-goes-back 'at 5 resign\nat 4 active\nend 6'
s seven-decimals 'at 0.0000001 resign\nend 1'
s beyond-a-billion 'at 1000000001 resign\nend 1000000002'
s off-screen 'at 0 down 320 10\nat 1 move 160 240\nat 2 up 160 240\nend 3'
s cancel 'at 0 down 1 1\nat 1 cancel\nat 2 down 2 2\nat 3 cancel\nend 4 176'
s two-fingers 'at 0 down 1 1\nat 1 down 2 2\nend 3'
s up-without-down 'at 0 up 1 1\nend 1'
s not-a-number 'at 0 down nan 1\nend 1'
s screenshot-not-png 'at 0 screenshot shot.jpg\nend 1'
s interrupt-what 'at 0 interrupt maybe\nend 1'
s after-end 'end 1\nat 2 resign'
s nul-byte 'at 0 resign\0\nend 1'
s end-twice 'end 1\nend 2'
s playing-aids 'at 0 guides on\nat 0 snap major:D\nat 1 snap minor:F# # a sharp, then a comment\nat 2 snap blues:B\xe2\x99\xad\nat 3 snap off\nat 4 guides off\nend 5'
s snap-unknown-scale 'at 0 snap dorian:D\nend 1'
s guides-maybe 'at 0 guides maybe\nend 1'
s axis 'at 0 axis even\nat 1 axis even:10\nat 2 axis linear\nend 3'
s axis-eleven 'at 0 axis even:11\nend 1'
s tuning 'at 0 tuning 640a310a322f310a\nat 1 tuning 640a310a322f310a 300a300a3132370a36300a36300a3434300a310a\nat 2 tuning off\nend 3'
s tuning-odd-hex 'at 0 tuning 640\nend 1'

# The tuning reader: the project's fixtures, alone and with the mapping
# after a form feed, and one file a rule it refuses.
fixtures=../tests/tunings
for f in "$fixtures"/*.scl; do cp "$f" "$tuning/$(basename "$f")"; done
for f in just-major equal-12; do
  { cat "$fixtures/$f.scl"; printf '\f'; cat "$fixtures/white-keys.kbm"; } >"$tuning/$f-white-keys"
done
t() { printf "$2" >"$tuning/$1"; }
t no-count 'description\n'
t cut-short 'd\n3\n100.0\n200.0\n'
t falling 'd\n2\n3/2\n5/4\n'
t zero-ratio 'd\n2\n3/2\n0/1\n'
t huge-ratio 'd\n1\n99999999999999999999/1\n'
t exponent 'd\n1\n1e9.0\n'
t crlf '!x\r\nd\r\n2\r\n3/2 fifth\r\n1200.0\r\n'
t map-cut-short 'd\n1\n2/1\n\f12\n0\n127\n'
t map-reference-unmapped 'd\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n\f12\n0\n127\n60\n61\n440.0\n7\n0\nx\n'
t map-linear 'd\n1\n3/1\n\f0\n10\n100\n64\n69\n432\n0\n'
t map-far-degrees 'd\n1\n2/1\n\f1\n0\n127\n0\n0\n1.5\n1024\n1024\n'

# Take links: a whole one (a short take, raw deflate in base64url), one
# among other words, a newer version, one cut short, one with no data.
links=corpus/TakeLinkFuzz
mkdir -p "$links"
data=$(printf 'at 0 guides on\nat 10 down 160 120\nat 300 move 163 132\nat 700 up 163 132\nend 1000\n' |
  python3 -c 'import base64, sys, zlib; c = zlib.compressobj(9, zlib.DEFLATED, -15)
sys.stdout.write(base64.urlsafe_b64encode(c.compress(sys.stdin.buffer.read()) + c.flush()).decode().rstrip("="))')
l() { printf '%s' "$2" >"$links/$1"; }
l whole "http://127.0.0.1:8000/index.html#take=1.$data"
l among-words "https://example.org/zindle/?guides=1#voice=x&take=1.$data&y"
l newer "https://example.org/#take=2.$data"
l cut-short "#take=1.${data:0:20}"
l no-data "index.html#take=1."
