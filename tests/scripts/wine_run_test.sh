#!/bin/sh
# cmake/wine-run, the suite's way of running a program under Wine: a program
# whose prefix's server ends under it fails (Wine itself reports status 0
# for a program ended that way), and a program that ends normally keeps its
# status. In a prefix of its own, with a server of its own that the test
# ends outright.
#   wine_run_test.sh <wine-run> <test program> <scratch folder>
set -u
wine_run="$1"; program="$2"; scratch="$3"
export WINEPREFIX="$scratch/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
fail() { echo "wine_run_test: $*" >&2; failures=$((failures + 1)); }
cleanup() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
cleanup
mkdir -p "$WINEPREFIX"
wineserver -p || { echo "wine_run_test: the prefix's server did not start" >&2; exit 1; }

# A program that ends normally: its status, passing or failing.
sh "$wine_run" "$program" --gtest_filter=ProcessFigures.HandleCounts* > "$scratch/pass.txt" 2>&1
rc=$?
[ "$rc" = 0 ] || { fail "a passing program gave $rc"; cat "$scratch/pass.txt"; }
sh "$wine_run" "$program" --gtest_filter=NoSuchTest.* --gtest_fail_if_no_tests_run > /dev/null 2>&1 ||
  [ $? = 1 ] || fail "a failing program did not keep its status"

# The server ended outright while the program runs (its figures loop takes
# seconds): the run fails and says why.
server=""
for p in $(pgrep -x 'wineserver|wineserver64'); do
  tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && server=$p
done
[ -n "$server" ] || fail "the prefix's server was not found"
sh "$wine_run" "$program" --gtest_filter=ProcessFigures.FiguresWhile* > "$scratch/killed.txt" 2>&1 &
job=$!
i=0
until grep -q "RUN .*FiguresWhile" "$scratch/killed.txt" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 1200 ] || ! kill -0 "$job" 2>/dev/null; then fail "the program never started"; break; fi
  sleep 0.1
done
[ -z "$server" ] || kill -KILL "$server"
wait "$job"
rc=$?
[ "$rc" != 0 ] || fail "a program whose server ended under it passed"
grep -q "wine-run: the Wine server of .* ended while" "$scratch/killed.txt" || fail "no reason given: $(tail -3 "$scratch/killed.txt")"

[ "$failures" = 0 ] && echo "wine_run_test: statuses as expected"
[ "$failures" = 0 ]
