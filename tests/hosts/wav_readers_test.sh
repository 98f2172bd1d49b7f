#!/bin/sh
# The mixer's WAV file as WAV readers see it: the header and its sizes, and
# sox and ffprobe reading it without a warning, with the format and length
# the run wrote.
#   wav_readers_test.sh <wine> <out folder> <scratch folder>
set -u
wine="$1"; out="$2"; scratch="$3"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$scratch"
wav="$scratch/readers.wav"
rm -f "$wav"
for tool in sox soxi ffprobe; do
  command -v "$tool" >/dev/null || { echo "wav_readers_test: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
module=$(winepath -w "$out/Audio Hardware Drivers/TarnReWire.dll")
# 200 cycles of 512 frames: 102400 frames.
"$wine" "$out/rwmixer.exe" -path "$module" -free -cycles 200 -script play@5 -wav "$(winepath -w "$wav")" > "$scratch/readers.txt" 2>&1
rc=$?
[ "$rc" = 0 ] || { cat "$scratch/readers.txt"; echo "wav_readers_test: rwmixer exited $rc" >&2; exit 1; }
sh "$here/wav_header_check.sh" "$wav" 2 44100 || exit 1

bad=0
# sox: no warning on reading, and the length in samples.
warnings=$(sox -V3 "$wav" -n stat 2>&1 | grep -i "warn" || true)
[ -z "$warnings" ] || { echo "wav_readers_test: sox warns: $warnings" >&2; bad=1; }
samples=$(soxi -s "$wav" 2>&1)
[ "$samples" = 102400 ] || { echo "wav_readers_test: soxi reads $samples samples, not 102400" >&2; bad=1; }
encoding=$(soxi -e "$wav" 2>&1)
[ "$encoding" = "Floating Point PCM" ] || { echo "wav_readers_test: soxi reads encoding '$encoding'" >&2; bad=1; }
# ffprobe: nothing at warning level, 32-bit float, stereo, 44100 Hz, 102400 frames.
warnings=$(ffprobe -v warning "$wav" 2>&1)
[ -z "$warnings" ] || { echo "wav_readers_test: ffprobe warns: $warnings" >&2; bad=1; }
stream=$(ffprobe -v error -show_entries stream=codec_name,channels,sample_rate,duration_ts -of default=noprint_wrappers=1 "$wav" 2>&1 | sort | tr '\n' ' ')
expected="channels=2 codec_name=pcm_f32le duration_ts=102400 sample_rate=44100 "
[ "$stream" = "$expected" ] || { echo "wav_readers_test: ffprobe reads '$stream', not '$expected'" >&2; bad=1; }
[ "$bad" = 0 ] && echo "wav_readers_test: sox and ffprobe read the file without a warning"
exit $bad
