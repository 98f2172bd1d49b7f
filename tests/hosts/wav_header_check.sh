#!/bin/sh
# Checks that a float WAV file the mixer wrote has the header float readers
# expect and that its sizes agree with the file:
#   wav_header_check.sh <file.wav> [<channels> <rate>]
# RIFF size = file size - 8; a format record of 18 bytes: IEEE float (3),
# 32 bits, cbSize 0; a fact chunk whose frame count is the data's; the data
# chunk holds the rest of the file. Prints what is wrong and exits 1.
set -u
f="$1"
channels="${2:-2}"
rate="${3:-44100}"
fail() { echo "wav_header_check: $f: $*" >&2; exit 1; }
[ -f "$f" ] || fail "no such file"
size=$(wc -c < "$f")
[ "$size" -ge 58 ] || fail "shorter ($size bytes) than its header"
text() { dd if="$f" bs=1 skip="$1" count=4 2>/dev/null; }
u32() { od -A n -t u4 -j "$1" -N 4 "$f" | tr -d ' '; }
u16() { od -A n -t u2 -j "$1" -N 2 "$f" | tr -d ' '; }
[ "$(text 0)" = RIFF ] && [ "$(text 8)" = WAVE ] && [ "$(text 12)" = "fmt " ] || fail "not a RIFF WAVE file"
[ "$(u32 4)" = $((size - 8)) ] || fail "RIFF size $(u32 4), file size less 8 is $((size - 8))"
[ "$(u32 16)" = 18 ] || fail "format record of $(u32 16) bytes, not 18"
[ "$(u16 20)" = 3 ] || fail "format $(u16 20), not IEEE float (3)"
[ "$(u16 22)" = "$channels" ] || fail "$(u16 22) channels, not $channels"
[ "$(u32 24)" = "$rate" ] || fail "rate $(u32 24), not $rate"
[ "$(u32 28)" = $((rate * 4 * channels)) ] || fail "byte rate $(u32 28)"
[ "$(u16 32)" = $((4 * channels)) ] || fail "block align $(u16 32)"
[ "$(u16 34)" = 32 ] || fail "$(u16 34) bits"
[ "$(u16 36)" = 0 ] || fail "cbSize $(u16 36), not 0"
[ "$(text 38)" = fact ] && [ "$(u32 42)" = 4 ] || fail "no fact chunk after the format record"
[ "$(text 50)" = data ] || fail "no data chunk after the fact chunk"
data=$(u32 54)
[ "$data" = $((size - 58)) ] || fail "data size $data, the file holds $((size - 58)) bytes of data"
[ "$(u32 46)" = $((data / (4 * channels))) ] || fail "fact frames $(u32 46), the data holds $((data / (4 * channels)))"
echo "wav_header_check: $f: $((data / (4 * channels))) frames, header and sizes agree"
