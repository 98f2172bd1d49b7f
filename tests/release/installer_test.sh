#!/bin/sh
# The installer in a fresh Wine prefix of one kind, with a server of its own
# (started inside the caller's display, stopped and the prefix removed on
# every way out):
#   win32  a 32-bit system; installed into a folder given with /D=, with a
#          ReWire key that holds another device, a setting of the user's
#          and a driver folder with another driver already there;
#   win64  64-bit Windows: the 32-bit installer, module and mixer meet the
#          32-bit registry view (below WOW6432Node) and "Program Files
#          (x86)"; installed into the default location, where nothing of
#          ReWire exists yet.
# The workstation (tarn60.exe) and the mixer (rwmixer.exe), each with the
# ReWire library beside it, are placed as their own installations would be.
# Silent install; rwmixer without -path finds and runs the device end to
# end; silent uninstall through the entry's QuietUninstallString; what the
# installer added and the driver's "Device Path" are gone, nothing else is,
# and rwmixer says that no device is registered.
#
# usage: installer_test.sh win32|win64 <build folder> <installer> <version>
set -eu
if [ "$#" != 4 ]; then
  echo "usage: installer_test.sh win32|win64 <build folder> <installer> <version>" >&2
  exit 2
fi
kind=$1 build=$2 installer=$3 version=$4

case "$kind" in
  win32)
    programs='C:\Program Files'
    view=""
    install_dir='C:\Apps\Tarn Pro 6.0'
    install_option="/D=$install_dir"
    before=1 ;;
  win64)
    programs='C:\Program Files (x86)'
    view=/reg:32
    install_dir="$programs"'\Halvard Media Software\Tarn Pro 6.0'
    install_option=""
    before=0 ;;
  *) echo "installer_test: unknown kind $kind" >&2; exit 2 ;;
esac
# Keys as the 32-bit programs see them: reg.exe's view of them is the
# 32-bit one (/reg:32 in the 64-bit prefix).
rewire_key='HKLM\Software\Propellerhead Software\ReWire'
device_key="$rewire_key"'\Tarn Pro 6.0'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarnReWire'
driver_dir="$install_dir"'\Audio Hardware Drivers'
module="$driver_dir"'\TarnReWire.dll'
mixer_dir="$programs"'\Stand-in Mixer'

work="$build/tests/release/installer-$kind"
export WINEPREFIX="$work/prefix" WINEARCH="$kind"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset WINEPATH
# The server saves the registry into the prefix as it ends: the prefix goes
# once it has ended.
stop_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
stop_server
rm -rf "$work"
mkdir -p "$WINEPREFIX"
# Persistent for a minute after its last process: a test killed outright
# (a ctest time-out) leaves no server behind for long.
wineserver -p60 || { echo "installer_test: the prefix's server did not start" >&2; exit 1; }
wineboot -i >/dev/null 2>&1 || true

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
unix() { winepath -u "$1" 2>/dev/null; }
# One registry value's data as reg.exe prints it (numbers as 0x...), empty
# when the value or its key is missing.
# shellcheck disable=SC2086
value() {
  wine reg query "$1" /v "$2" $view 2>/dev/null | tr -d '\r' |
    awk -F'    ' -v name="$2" '$2 == name { print $4 }'
}
# shellcheck disable=SC2086
has_key() { wine reg query "$1" $view >/dev/null 2>&1; }
expect_value() {
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 \"$2\" is \"$got\", expected \"$3\""
}
expect_key() { has_key "$1" || fail "$1 is missing"; }
expect_no_key() { ! has_key "$1" || fail "$1 is still there"; }
expect_file() { [ -f "$(unix "$1")" ] || fail "$1 is missing"; }
expect_no_file() { [ ! -e "$(unix "$1")" ] || fail "$1 is still there"; }

# The workstation's and the mixer's own installations.
for dir in "$install_dir" "$mixer_dir"; do mkdir -p "$(unix "$dir")"; done
cp "$build/out/tarn60.exe" "$build/out/ReWire.dll" "$(unix "$install_dir")/"
cp "$build/out/rwmixer.exe" "$build/out/ReWire.dll" "$(unix "$mixer_dir")/"
if [ "$before" = 1 ]; then
  wine reg add "$rewire_key"'\Other Device' /v "Device Path" /t REG_SZ /d 'C:\Other\other.dll' /f $view >/dev/null
  wine reg add "$device_key" /v ExtraChannels /t REG_DWORD /d 6 /f $view >/dev/null
  mkdir -p "$(unix "$driver_dir")"
  : > "$(unix "$driver_dir")/Other Driver.dll"
fi

echo "== silent install ($kind)"
# /D= must come last and unquoted: each word of the folder is its own
# argument, so that Wine joins them with single spaces.
# shellcheck disable=SC2086
wine "$installer" /S $install_option || fail "the installer exited with $?"
expect_file "$module"
cmp "$(unix "$module")" "$build/dist/TarnReWire.dll" || fail "the installed module is not the release's"
uninstaller="$install_dir"'\Uninstall TarnReWire.exe'
expect_file "$uninstaller"
expect_value "$device_key" "Device Path" "$module"
if [ "$before" = 1 ]; then
  expect_value "$device_key" ExtraChannels 0x6
else
  expect_value "$device_key" ExtraChannels 0x2
fi
expect_value "$device_key" ExtraMonoChannels 0x2
expect_value "$device_key" AllowStartUp 0x1
expect_value "$uninstall_key" DisplayVersion "$version"
expect_value "$uninstall_key" Publisher "Halvard Media Software"
expect_value "$uninstall_key" UninstallString "\"$uninstaller\""
expect_value "$uninstall_key" QuietUninstallString "\"$uninstaller\" /S"
[ -n "$(value "$uninstall_key" DisplayName)" ] || fail "no DisplayName"
if [ "$kind" = win64 ]; then
  # Below WOW6432Node, and nothing in the 64-bit view, where the 32-bit
  # mixer would not see it.
  view=/reg:64
  expect_value 'HKLM\Software\Wow6432Node\Propellerhead Software\ReWire\Tarn Pro 6.0' "Device Path" "$module"
  expect_no_key 'HKLM\Software\Propellerhead Software'
  expect_no_key "$uninstall_key"
  view=/reg:32
fi

echo "== rwmixer without -path ($kind)"
out="$work/mixer.txt"
if wine "$mixer_dir"'\rwmixer.exe' -seconds 2 > "$out" 2>&1; then
  grep -q "result            every sample verified" "$out" || fail "rwmixer did not verify every sample"
else
  fail "rwmixer exited with $?"
fi
cat "$out"
# The driver wrote its registration again, the same path.
expect_value "$device_key" "Device Path" "$module"

echo "== silent uninstall ($kind)"
quiet=$(value "$uninstall_key" QuietUninstallString)
program=${quiet#\"}; program=${program%%\"*}; arguments=${quiet##*\" }
wine "$program" $arguments || fail "the uninstaller exited with $?"
# The uninstaller goes on from a copy of itself: done once its entry,
# removed last, is gone.
deadline=$(($(date +%s) + 120))
while has_key "$uninstall_key" && [ "$(date +%s)" -lt "$deadline" ]; do sleep 1; done
expect_no_key "$uninstall_key"
expect_no_file "$module"
expect_no_file "$uninstaller"
expect_file "$install_dir"'\tarn60.exe'
expect_file "$install_dir"'\ReWire.dll'
expect_file "$mixer_dir"'\rwmixer.exe'
expect_value "$device_key" "Device Path" ""
if [ "$before" = 1 ]; then
  expect_file "$driver_dir"'\Other Driver.dll'
  expect_value "$rewire_key"'\Other Device' "Device Path" 'C:\Other\other.dll'
  expect_value "$device_key" ExtraChannels 0x6
  expect_value "$device_key" ExtraMonoChannels ""
  expect_value "$device_key" AllowStartUp ""
else
  expect_no_file "$driver_dir"
  expect_no_key "$device_key"
  expect_no_key "$rewire_key"
fi

echo "== rwmixer after the uninstall ($kind)"
status=0
wine "$mixer_dir"'\rwmixer.exe' -seconds 1 > "$out" 2>&1 || status=$?
cat "$out"
[ "$status" = 2 ] || fail "rwmixer exited with $status, expected 2"
grep -q 'no "Device Path" registered for Tarn Pro 6.0' "$out" || fail "rwmixer did not say that no device is registered"

[ "$failures" = 0 ] || { echo "installer_test ($kind): $failures failed checks" >&2; exit 1; }
echo "installer_test ($kind): passed"
