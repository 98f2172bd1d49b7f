#!/bin/sh
# The console's interrupt (Ctrl-C; under Wine a SIGINT to the process) stops
# the hosts cleanly. Each case starts rwmixer (which starts tarn60) as a job
# of its own, waits until its status line shows it running cycles, sends
# SIGINT and checks what is left:
#   group        to the whole job, as Ctrl-C in a terminal: the mixer exits 130
#                with the summary so far and a complete WAV file; the
#                workstation shuts down on its own interrupt
#   mixer        to the mixer only: it exits 130 and asks the workstation to quit
#   workstation  to the workstation only: it shuts down cleanly; the mixer
#                goes on and fails its run (the audio stopped)
#   own          to a workstation started here: it exits 130
#   interrupt_test.sh <wine> <out folder> <scratch folder>
set -u
wine="$1"; out="$2"; scratch="$3"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$scratch"
module=$(winepath -w "$out/Audio Hardware Drivers/TarnReWire.dll")
failures=0
fail() { echo "interrupt_test: $case: $*" >&2; failures=$((failures + 1)); }

# Waits (up to 120 s) until `file` holds a line matching `pattern`.
wait_for() {
  i=0
  while ! grep -q "$2" "$1" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 1200 ] || return 1
    sleep 0.1
  done
}

for case in group mixer workstation; do
  wav="$scratch/interrupt-$case.wav"
  log="$scratch/interrupt-$case.tarn60.log"
  output="$scratch/interrupt-$case.txt"
  rm -f "$wav" "$log" "$output"
  seconds=60  # cut short by the interrupt, but for the last case's mixer
  [ "$case" = workstation ] && seconds=8
  # A process group of its own (setsid keeps the process: it is no group
  # leader), as a shell's job would be.
  setsid "$wine" "$out/rwmixer.exe" -path "$module" -seconds "$seconds" -progress -script play@5 -wav "$(winepath -w "$wav")" \
    -workstation "-timeout 120000 -log $(winepath -w "$log")" > "$output" 2>&1 &
  job=$!
  if ! wait_for "$output" "^rwmixer: .* cycles [1-9]"; then
    fail "the mixer never showed a status line"; cat "$output"; /bin/kill -s KILL -- -"$job" 2>/dev/null; wait "$job"; continue
  fi
  case "$case" in
    group) /bin/kill -s INT -- -"$job" ;;
    mixer) /bin/kill -s INT "$job" ;;
    workstation)
      workstation=$(ps -o pid=,args= -g "$job" | awk '/tarn60\.exe/ { print $1; exit }')
      [ -n "$workstation" ] || fail "no tarn60.exe in the job"
      /bin/kill -s INT "$workstation" ;;
  esac
  wait "$job"
  rc=$?
  case "$case" in
    group|mixer)
      [ "$rc" = 130 ] || fail "the mixer exited $rc, not 130"
      grep -q "^rwmixer summary" "$output" || fail "no summary"
      grep -q "result            interrupted after [0-9]* cycles" "$output" || fail "the summary does not say interrupted"
      # (With both interrupted, the workstation may stop first, while a cycle
      # of the mixer's is in flight.)
      [ "$case" = group ] || grep -q "time-outs         0" "$output" || fail "time-outs in an interrupted run"
      sh "$here/wav_header_check.sh" "$wav" 2 44100 || fail "the WAV file is not complete"
      cycles=$(sed -n 's/^  cycles  *\([0-9]*\) .*/\1/p' "$output")
      frames=$(( ($(wc -c < "$wav") - 58) / 8 ))
      [ "$frames" = $((cycles * 512)) ] || fail "the WAV holds $frames frames, the summary $cycles cycles of 512"
      ;;
    workstation)
      [ "$rc" != 0 ] && [ "$rc" != 130 ] || fail "the mixer exited $rc after losing its workstation"
      ;;
  esac
  # The workstation's log: an interrupt of its own, or the mixer's quit; on
  # an interrupt of both, whichever reached it first (either way it lived
  # to shut down cleanly and write its log).
  case "$case" in
    group) grep -q "^interrupted cycles=\|^notify quit" "$log" || fail "the workstation's log shows neither interrupt nor quit" ;;
    workstation) grep -q "^interrupted cycles=" "$log" || fail "the workstation's log shows no interrupt" ;;
    mixer) grep -q "^notify quit" "$log" && ! grep -q "^interrupted" "$log" || fail "the workstation did not quit on request" ;;
  esac
  grep -q "^quit cycles=[0-9]* saved=0" "$log" || fail "the workstation did not shut down cleanly"
  [ "$failures" = 0 ] || { echo "--- output of $case"; cat "$output"; echo "--- log of $case"; tail -5 "$log"; }
done
# own workstation: tarn60 started here (the device starts none: AllowStartUp
# 0 for the run, the value before it restored), interrupted while it
# renders: it shuts down cleanly and exits 130; then the mixer.
case=own
key='HKLM\SOFTWARE\Propellerhead Software\ReWire\Tarn Pro 6.0'
reg() { "$wine" reg "$@" > "$scratch/reg.txt" 2>&1; }
had_key=0; had_value=""
reg query "$key" && had_key=1
reg query "$key" /v AllowStartUp && had_value=$(tr -d '\r' < "$scratch/reg.txt" | awk '/AllowStartUp/ { print $3 }')
restore() {
  if [ "$had_key" = 0 ]; then reg delete "$key" /f
  elif [ -n "$had_value" ]; then reg add "$key" /v AllowStartUp /t REG_DWORD /d "$((had_value))" /f
  else reg delete "$key" /v AllowStartUp /f; fi
}
trap restore EXIT
reg add "$key" /v AllowStartUp /t REG_DWORD /d 0 /f || fail "cannot set AllowStartUp"
output="$scratch/interrupt-own.txt"; log="$scratch/interrupt-own.tarn60.log"; own="$scratch/interrupt-own.tarn60.txt"
rm -f "$output" "$log" "$own"
setsid "$wine" "$out/rwmixer.exe" -path "$module" -seconds 60 -progress -script play@5 > "$output" 2>&1 &
job=$!
"$wine" "$out/tarn60.exe" -REWIREDEVICE -timeout 120000 -log "$(winepath -w "$log")" > "$own" 2>&1 &
workstation=$!
if wait_for "$output" "^rwmixer: .* cycles [1-9]"; then
  /bin/kill -s INT "$workstation"
  wait "$workstation"
  rc=$?
  [ "$rc" = 130 ] || fail "the workstation exited $rc, not 130"
  grep -q "^tarn60: interrupted after [0-9]* cycles; shut down cleanly" "$own" || fail "the workstation did not say it was interrupted"
  grep -q "^quit cycles=[0-9]* saved=0" "$log" || fail "the workstation did not shut down cleanly"
else
  fail "the mixer never showed a status line"
  /bin/kill -s KILL "$workstation" 2>/dev/null; wait "$workstation"
fi
/bin/kill -s INT -- -"$job"
wait "$job"
rc=$?
[ "$rc" = 130 ] || fail "the mixer exited $rc, not 130"
[ "$failures" = 0 ] || { echo "--- output of own"; cat "$output" "$own"; }

[ "$failures" = 0 ] && echo "interrupt_test: every case stopped cleanly"
[ "$failures" = 0 ]
