#!/bin/sh
# bench/pictures.sh on a made-up run: every row of the table reaches
# table.csv with its fields intact (commas, quotes and a program's CR LF
# line ends among them), and each picture is drawn, its title carrying a
# quote of the run's processor name.
#
# usage: pictures_test.sh <bench/pictures.sh> <scratch folder>
set -eu
if [ "$#" != 2 ]; then
  echo "usage: pictures_test.sh <bench/pictures.sh> <scratch folder>" >&2
  exit 2
fi
pictures=$1 R=$2
trap 'rm -rf "$R"' EXIT
rm -rf "$R"
mkdir -p "$R"
cat > "$R/run.txt" <<'RUN'
commit: 0123abc
date: 2027-01-01 00:00 UTC
processor: Somebody's "Fast" CPU (10 processors for this run)
load: 1.00 1.00 1.00 at the start, 2.00 1.00 1.00 at the end
RUN
printf '%s\n' 'figure|case|measured|floor|ratio' \
  'sample copy PCM16 <- FLOAT32 (sse2)|16M samples|900 Msamples/s|1200 Msamples/s memcpy of the larger side|1.33' \
  'hand-off, free-running, spin|10 ch, 64 frames|median 30 us (render 5.0, link 25), "p99" 100|12.0 us round trip|2.08' > "$R/table.txt"
printf '%s\r\n' 'device copy-out|90 ch, 2048 frames|20.8 us|20.3 us memcpy|1.03' \
  'server requests per cycle, device side, spin|10 ch, 512 frames|1.00 (event_op 1.00)|2.00 bare round trip|0.50' >> "$R/table.txt"
awk 'BEGIN { for (i = 1; i <= 200; i++) print 10 + i }' > "$R/handoff-event.txt"
awk 'BEGIN { for (i = 1; i <= 200; i++) print 5 + i * 2 }' > "$R/handoff-spin.txt"
awk 'BEGIN { for (i = 1; i <= 200; i++) print 3 + i }' > "$R/roundtrip-paced.txt"

"$pictures" "$R" > "$R/out.txt"

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
cat > "$R/expected.csv" <<'CSV'
figure,case,measured,floor,ratio,commit,date
"sample copy PCM16 <- FLOAT32 (sse2)","16M samples","900 Msamples/s","1200 Msamples/s memcpy of the larger side","1.33","0123abc","2027-01-01 00:00 UTC"
"hand-off, free-running, spin","10 ch, 64 frames","median 30 us (render 5.0, link 25), ""p99"" 100","12.0 us round trip","2.08","0123abc","2027-01-01 00:00 UTC"
"device copy-out","90 ch, 2048 frames","20.8 us","20.3 us memcpy","1.03","0123abc","2027-01-01 00:00 UTC"
"server requests per cycle, device side, spin","10 ch, 512 frames","1.00 (event_op 1.00)","2.00 bare round trip","0.50","0123abc","2027-01-01 00:00 UTC"
CSV
cmp "$R/expected.csv" "$R/table.csv" || { fail "table.csv differs:"; diff "$R/expected.csv" "$R/table.csv" >&2 || true; }
for p in handoff-distribution conversions handoff-cases link-copy server-requests; do
  magic=$(od -An -c -j 1 -N 3 "$R/$p.png" 2>/dev/null | tr -d ' ')
  [ "$magic" = PNG ] || fail "no picture $p.png"
done
[ "$failures" = 0 ] || { cat "$R/out.txt" >&2; exit 1; }
echo "bench_pictures: passed"
