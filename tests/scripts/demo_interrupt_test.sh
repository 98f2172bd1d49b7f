#!/bin/sh
# Ctrl-C of scripts/demo (SIGINT to its process group, as a terminal sends
# it) once the mixer runs: the demo ends with the mixer's status 130, its WAV
# file complete, and no Wine server left running for its prefix. The demo
# runs from a copy of scripts/ in a scratch tree whose build/out is the
# build's own and whose prefix is its own (the suite's server is not
# touched); cmake is a stand-in that does nothing (the build is done).
#   demo_interrupt_test.sh <source tree> <build folder> <scratch folder>
set -u
src="$1"; build="$2"; scratch="$3"
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch/scripts" "$scratch/bin" "$scratch/out" "$scratch/build/out"
mkdir -p "$scratch/scripts" "$scratch/bin" "$scratch/build"
cp "$src"/scripts/* "$scratch/scripts/"
ln -s "$build/out" "$scratch/build/out"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
prefix="$scratch/build/wineprefix"
output="$scratch/demo.txt"
failures=0
fail() { echo "demo_interrupt_test: $*" >&2; failures=$((failures + 1)); }

# The demo's environment is its own: no server or prefix of the suite's.
env -u WINEPREFIX -u WINEARCH PATH="$scratch/bin:$PATH" setsid "$scratch/scripts/demo" > "$output" 2>&1 &
job=$!
# Waits (up to 5 minutes: a new prefix is made first) for the mixer's first lines.
i=0
while ! grep -q "Mono Port 2" "$output" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 3000 ] || ! kill -0 "$job" 2>/dev/null; then fail "the mixer never started"; cat "$output"; break; fi
  sleep 0.1
done
/bin/kill -s INT -- -"$job"
wait "$job"
rc=$?
[ "$rc" = 130 ] || fail "the demo exited $rc, not 130"
grep -q "result            interrupted" "$output" || fail "the mixer's summary does not say interrupted"
sh "$src/tests/hosts/wav_header_check.sh" "$scratch/out/demo.wav" 2 44100 || fail "the demo's WAV file is not complete"
# A server still running for the prefix would be stopped here (status 0).
if WINEPREFIX="$prefix" wineserver -k 2>/dev/null; then fail "the prefix's Wine server was left running"; fi
[ "$failures" = 0 ] || cat "$output"
[ "$failures" = 0 ] && echo "demo_interrupt_test: the demo stopped with its server"
[ "$failures" = 0 ]
