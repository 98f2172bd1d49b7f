#!/bin/sh
# Every program in scripts/ answers --help and -h with its usage on standard
# output and status 0 (without setting anything up or building); the scripts
# that read arguments of their own refuse a bad one with status 2 and their
# usage on standard error; scripts/screenshot-config refuses a language the
# module does not carry and writes no picture.
#   script_commands_test.sh <source tree> <scratch folder>
set -u
src="$1"; scratch="$2"
rm -rf "$scratch"; mkdir -p "$scratch"
failures=0
fail() { echo "script_commands_test: $*" >&2; failures=$((failures + 1)); }

for script in "$src"/scripts/*; do
  [ -x "$script" ] || continue  # wine-env is sourced, not run
  name=scripts/$(basename "$script")
  for option in --help -h; do
    timeout 60 "$script" "$option" > "$scratch/out" 2> "$scratch/err"
    rc=$?
    [ "$rc" = 0 ] || fail "$name $option exited $rc"
    head -1 "$scratch/out" | grep -q "^usage: $name" || fail "$name $option printed no usage: $(head -2 "$scratch/out" "$scratch/err")"
  done
done

# <script> <arguments...>: refused with 2 and the usage on standard error.
# (scripts/test and scripts/test-native pass their arguments to ctest.)
while read -r script args; do
  # shellcheck disable=SC2086
  timeout 60 "$src/scripts/$script" $args > "$scratch/out" 2> "$scratch/err"
  rc=$?
  [ "$rc" = 2 ] || fail "scripts/$script $args exited $rc, not 2"
  grep -q "usage: scripts/$script" "$scratch/err" || fail "scripts/$script $args: no usage on standard error"
done <<'CASES'
bench --bogus
bench --soak --bogus
demo --bogus
demo --wow64 extra
export-units --bogus
export-units build extra
screenshot-config fr
screenshot-config xx
screenshot-config en a.png extra
setup --bogus
wine-prefix-settings --bogus
CASES
timeout 60 "$src/scripts/screenshot-config" fr "$scratch/fr.png" > /dev/null 2> "$scratch/err"
grep -q "the module carries no language 'fr'" "$scratch/err" || fail "screenshot-config fr: no reason given: $(cat "$scratch/err")"
[ ! -e "$scratch/fr.png" ] || fail "screenshot-config fr wrote a picture"
[ ! -e "$src/docs/config-page.fr.png" ] || fail "screenshot-config fr wrote docs/config-page.fr.png"

[ "$failures" = 0 ] && echo "script_commands_test: every script as expected"
[ "$failures" = 0 ]
