# Counts the Wine server requests of every thread between the two trace marks
# "kx-bench: begin" and "kx-bench: end" (hosts/common/trace_marks.h) of a
# server trace (WINEDEBUG=+server), and prints for the busiest threads the
# requests per cycle, by request name:
#   awk -v cycles=N -v top=2 [-v pair=K] -f server_requests.awk trace
# (pair: which begin/end pair of the trace, 1 the first), and last the
# requests of all threads together ("all-threads <per cycle>").
# Request lines are "tid: name( args )"; replies ("tid: name() = ...") and the
# server's own notes ("tid: *wakeup*", "tid: *fd*") are not requests.
function is_request(line) {
  return line ~ /^[0-9a-f]+: [a-z_0-9]+\(/ && line !~ /^[0-9a-f]+: [a-z_0-9]+\(\) = /
}
BEGIN { inside = 0; seen = 0; if (!top) top = 2; if (!cycles) cycles = 1; if (!pair) pair = 1 }
!inside && !done && /open_event\(/ && /name=L"kx-bench: begin"/ {
  if (++seen < pair) next
  marker = substr($1, 1, length($1) - 1); inside = 1; next
}
inside && /open_event\(/ && /name=L"kx-bench: end"/ && substr($1, 1, length($1) - 1) == marker { inside = 0; done = 1; next }
inside && is_request($0) {
  tid = substr($1, 1, length($1) - 1)
  name = $2; sub(/\(.*/, "", name)
  total[tid]++; by[tid, name]++; names[name] = 1
}
END {
  if (!done) { print "no complete trace marks"; exit 1 }
  for (shown = 0; shown < top; shown++) {
    best = ""; for (t in total) if (!(t in printed) && (best == "" || total[t] > total[best])) best = t
    if (best == "") break
    printed[best] = 1
    detail = ""
    for (n in names) if ((best, n) in by) detail = detail sprintf("%s%s %.2f", detail == "" ? "" : ", ", n, by[best, n] / cycles)
    printf "%s %s %.2f (%s)\n", best == marker ? "marker-thread" : "other-thread", best, total[best] / cycles, detail
  }
  all = 0; for (t in total) all += total[t]
  printf "all-threads %.3f\n", all / cycles
}
