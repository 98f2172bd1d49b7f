#!/bin/sh
# The release module: no debug information left in it, and linked to the
# file that keeps it by .gnu_debuglink (the file's name, NUL, padding to four
# bytes, then the CRC-32 of the file, little-endian), which is the CRC-32
# that gzip writes into its trailer.
#
# usage: release_module_test.sh <objdump> <objcopy> <dist folder>
set -eu
if [ "$#" != 3 ]; then
  echo "usage: release_module_test.sh <objdump> <objcopy> <dist folder>" >&2
  exit 2
fi
objdump=$1 objcopy=$2 dist=$3
module="$dist/TarnReWire.dll" debug="$dist/TarnReWire.dll.debug"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

"$objdump" -h "$module" | grep -q ' \.debug_' && fail "$module still holds debug sections"
"$objdump" -h "$debug" | grep -q '\.debug_info' || fail "$debug holds no .debug_info"

# The section dumped, the module left as it is (objcopy writes a copy).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
link="$scratch/debuglink"
: > "$link"
"$objcopy" --dump-section .gnu_debuglink="$link" "$module" "$scratch/copy" 2>/dev/null || true
name=$(tr '\0' '\n' < "$link" | head -n 1)
[ "$name" = TarnReWire.dll.debug ] || fail "the debug link names \"$name\""
size=$(wc -c < "$link")
if [ "$size" -ge 4 ]; then
  linked=$(od -An -tx4 -j $((size - 4)) -N 4 "$link" | tr -d ' ')
  actual=$(gzip -c < "$debug" | tail -c 8 | od -An -tx4 -N 4 | tr -d ' ')
  [ "$linked" = "$actual" ] || fail "the debug link's CRC-32 $linked is not the debug file's $actual"
else
  fail "$module has no .gnu_debuglink"
fi
[ "$failures" = 0 ] || exit 1
echo "release_module: stripped, linked to $(basename "$debug")"
