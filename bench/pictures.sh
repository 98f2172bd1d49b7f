#!/bin/sh
# The pictures and the CSV file of one scripts/bench run, from its results
# folder (run.txt: commit, date, processor, load; table.txt: the rows
# "figure|case|measured|floor|ratio"; handoff-*.txt, roundtrip-paced.txt:
# the real-time hand-off times, us, ascending):
#   table.csv                  every row of the table, with the run's commit and date
#   handoff-distribution.png   the real-time hand-off per cycle of both modes beside the
#                              paced bare round trip, on a log time axis to the longest
#                              cycle: the fraction at most this long, and the tail (the
#                              fraction longer, log scale)
#   <figure>.png               one per figure with a floor (table below): each row's
#                              ratio to its floor, the floor at 1
# Every picture carries the run's commit, date, processor and load. Needs
# gnuplot for the pictures (scripts/setup installs it); without it only the
# CSV file is written.
#
# usage: bench/pictures.sh <results folder>
set -eu
case "${1:-}" in
  -h|--help)
    echo "usage: bench/pictures.sh <results folder>"
    echo "Writes table.csv and the pictures of a scripts/bench run into its folder."
    exit 0 ;;
  "") echo "usage: bench/pictures.sh <results folder>" >&2; exit 2 ;;
esac
R=$1
[ -f "$R/table.txt" ] || { echo "bench/pictures.sh: no $R/table.txt" >&2; exit 2; }
field() { sed -n "s/^$1: //p" "$R/run.txt" 2>/dev/null | head -n 1; }
COMMIT=$(field commit) DATE=$(field date) PROCESSOR=$(field processor) LOAD=$(field load)

# Every row as CSV, each field quoted (the programs' rows end in CR LF).
awk -F'|' -v commit="$COMMIT" -v date="$DATE" '
  function q(s) { gsub(/"/, "\"\"", s); return "\"" s "\"" }
  { sub(/\r$/, "") }
  NR == 1 { print "figure,case,measured,floor,ratio,commit,date"; next }
  { print q($1) "," q($2) "," q($3) "," q($4) "," q($5) "," q(commit) "," q(date) }' \
  "$R/table.txt" > "$R/table.csv"
echo "rows: $R/table.csv"

command -v gnuplot >/dev/null || { echo "bench/pictures.sh: no gnuplot, no pictures" >&2; exit 0; }
# gnuplot's single-quoted strings take '' for a quote.
gq() { printf '%s' "$1" | sed "s/'/''/g"; }
# A line break within a '...' string: ' . "\n" . '
NL="' . \"\\n\" . '"
STAMP="$(gq "commit $COMMIT, $DATE")$NL$(gq "$PROCESSOR; load $LOAD")"

# The real-time distributions.
if [ -s "$R/handoff-event.txt" ] && [ -s "$R/handoff-spin.txt" ] && [ -s "$R/roundtrip-paced.txt" ]; then
  n_event=$(wc -l < "$R/handoff-event.txt")
  n_spin=$(wc -l < "$R/handoff-spin.txt")
  n_floor=$(wc -l < "$R/roundtrip-paced.txt")
  gnuplot -e "
    set terminal pngcairo size 1000,800 noenhanced; set output '$R/handoff-distribution.png';
    set multiplot layout 2,1 title 'hand-off per cycle, real time, 10 channels, 64 frames at 44100 Hz$NL$STAMP';
    set logscale x; set xrange [*:*]; set grid; set key bottom right; set xlabel 'microseconds';
    set ylabel 'fraction of cycles at most this long'; set yrange [0:1];
    plot '$R/handoff-event.txt' using 1:((\$0 + 1) / $n_event) with lines lw 2 title 'event only',
         '$R/handoff-spin.txt' using 1:((\$0 + 1) / $n_spin) with lines lw 2 title 'spin, then wait',
         '$R/roundtrip-paced.txt' using 1:((\$0 + 1) / $n_floor) with lines lw 2 dt 2 title 'bare event round trip, paced';
    set ylabel 'fraction of cycles longer (the tail)'; set logscale y; set format y '%g'; set yrange [*:1]; set key top right;
    plot '$R/handoff-event.txt' using 1:(($n_event - \$0) / $n_event) with steps lw 2 title 'event only',
         '$R/handoff-spin.txt' using 1:(($n_spin - \$0) / $n_spin) with steps lw 2 title 'spin, then wait',
         '$R/roundtrip-paced.txt' using 1:(($n_floor - \$0) / $n_floor) with steps lw 2 dt 2 title 'bare event round trip, paced';
    unset multiplot
  " && echo "picture: $R/handoff-distribution.png"
fi

# The figures with a floor, "picture@rows' figure (an awk pattern)@what the
# labels leave out (a pattern)@title".
while IFS='@' read -r picture pattern drop meaning; do
  data="$R/$picture.dat"
  awk -F'|' -v pattern="$pattern" -v drop="$drop" '
    { sub(/\r$/, "") }
    NR > 1 && $1 ~ pattern && $5 ~ /^[0-9.]+$/ && $5 + 0 > 0 {
      label = $1; if (drop != "") sub(drop, "", label); gsub(/\t/, " ", label)
      printf "%s; %s\t%s\n", label, $2, $5 }' "$R/table.txt" > "$data"
  if [ -s "$data" ]; then
    width=$(($(wc -l < "$data") * 36 + 300)); [ "$width" -ge 900 ] || width=900
    gnuplot -e "
      set terminal pngcairo size $width,900 noenhanced font ',9'; set output '$R/$picture.png';
      set title '$(gq "$meaning")$NL$STAMP';
      set datafile separator '\t'; set style fill solid 0.6; set boxwidth 0.7; set grid ytics;
      set xtics rotate by 90 right; set bmargin 30; set yrange [0:*]; set xrange [-1:*];
      set ylabel 'measured / floor (the floor is 1)'; set key top left;
      plot '$data' using 0:2:xtic(1) with boxes title 'ratio to the floor', 1 with lines lw 2 dt 2 title 'floor'
    " < /dev/null && echo "picture: $R/$picture.png"
  fi
  rm -f "$data"
done <<'FIGURES'
handoff-cases@^(hand-off, free-running|real time)@@hand-off per case: free-running, the link's cost against the bare event round trip; real time, the median against the paced round trip
conversions@^sample copy@^sample copy @sample conversions against memcpy (time relative to memcpy of the larger side)
link-copy@^(device copy-out|driver channel split| *of which)@^ +@the link's copies of the channel buffers (the driver's split, the device's copy-out) against memcpy of the same bytes
server-requests@^server requests per cycle@^server requests per cycle, @server requests per cycle against the bare event round trip
FIGURES
