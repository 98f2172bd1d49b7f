#!/bin/sh
# cmake/build_identity.cmake as a build runs it:
#   build_identity_test.sh <cmake> <source tree> <scratch folder> <version>
# - in the checkout: the commit git describes, build 0 without KX_BUILD_NUMBER;
# - KX_BUILD_NUMBER=17: build 17 in the numbers and the texts;
# - run again unchanged: the header is not rewritten (nothing rebuilds);
# - a tree without git history: commit "unknown";
# - a build number that is no number from 0 to 65535 is refused.
set -u
cmake="$1"; src="$2"; scratch="$3"; version="$4"
script="$src/cmake/build_identity.cmake"
rm -rf "$scratch"; mkdir -p "$scratch/plain"
header="$scratch/build_identity.h"
failures=0
fail() { echo "build_identity_test: $*" >&2; failures=$((failures + 1)); }
run() { "$cmake" -DSOURCE_DIR="$1" -DOUT="$header" -DVERSION="$version" -P "$script"; }
has() { grep -qF "$1" "$header" || fail "$2: the header lacks: $1"; }

unset KX_BUILD_NUMBER
run "$src" || fail "the checkout: the script failed"
commit=$(git -C "$src" describe --always --dirty --abbrev=12)
has "#define KX_BUILD_COMMIT \"$commit\"" "the checkout"
has "#define KX_BUILD_NUMBER 0" "the checkout"
has "#define KX_VERSION_TEXT \"$version (commit $commit, build 0)\"" "the checkout"

KX_BUILD_NUMBER=17 run "$src" || fail "build 17: the script failed"
has "#define KX_VERSION_NUMBERS $(echo "$version" | tr . ,),17" "build 17"
has "#define KX_VERSION_DOTTED \"$version.17\"" "build 17"
has "(commit $commit, build 17)" "build 17"

touch -d "2000-01-01" "$header"
before=$(ls -l --time-style=+%s "$header")
KX_BUILD_NUMBER=17 run "$src" || fail "again: the script failed"
[ "$(ls -l --time-style=+%s "$header")" = "$before" ] || fail "an unchanged identity rewrote the header"

run "$scratch/plain" || fail "no git: the script failed"
has "#define KX_BUILD_COMMIT \"unknown\"" "no git"

for bad in x 65536 -1; do
  if KX_BUILD_NUMBER="$bad" run "$src" 2>/dev/null; then fail "build number '$bad' was taken"; fi
done
[ "$failures" = 0 ] && echo "build_identity_test: every case as expected"
[ "$failures" = 0 ]
