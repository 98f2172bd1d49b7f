#!/bin/sh
# A second clean build of the module, in a folder of its own under another
# time zone and locale, gives the same bytes as the build under test: the
# module as linked, the stripped release module and its debug information.
#
# usage: reproducible_build.sh <source folder> <build folder> <toolchain file> <build type> <generator>
set -eu
if [ "$#" != 5 ]; then
  echo "usage: reproducible_build.sh <source folder> <build folder> <toolchain file> <build type> <generator>" >&2
  exit 2
fi
source=$1 build=$2 toolchain=$3 type=$4 generator=$5
second="$build/tests/release/second-build"
trap 'rm -rf "$second"' EXIT
trap 'exit 130' INT TERM HUP
rm -rf "$second"
export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
cmake -S "$source" -B "$second" -G "$generator" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$second" -j "${JOBS:-2}" --target release_module >/dev/null

failures=0
for f in "out/Audio Hardware Drivers/TarnReWire.dll" dist/TarnReWire.dll dist/TarnReWire.dll.debug; do
  if cmp "$build/$f" "$second/$f"; then
    echo "same bytes: $f"
  else
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] || { echo "reproducible_build: $failures files differ" >&2; exit 1; }
