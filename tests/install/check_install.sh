#!/usr/bin/env bash
# `cmake --install BUILD --prefix DIR` lays out the Linux folder ready to
# tar: kestrel, kestrel-render, the help file, the sample setup file and a
# desktop entry that starts DIR/kestrel in DIR.
#
# Usage: check_install.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'status=$?; ((status == 0)) && rm -rf "$scratch"; exit $status' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix="$scratch/Kestrel folder"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

expected=("Kestrel Help.txt" KestrelUS003.set kestrel kestrel-render kestrel.desktop kestrel.png spots.log web)
actual=()
while IFS= read -r name; do actual+=("$name"); done < <(cd "$prefix" && ls -1 | LC_ALL=C sort)
[[ "${actual[*]}" == "${expected[*]}" ]] || fail "the folder holds: ${actual[*]}"
[[ -x $prefix/kestrel && -x $prefix/kestrel-render ]] || fail "the programs are not executable"
cmp -s "$prefix/KestrelUS003.set" "$(dirname "$0")/../../dist/KestrelUS003.set" || fail "not the sample setup file"

entry="$prefix/kestrel.desktop"
grep -qx '\[Desktop Entry\]' "$entry" || fail "no [Desktop Entry] group"
grep -qx 'Type=Application' "$entry" || fail "not an application entry"
grep -qxF "Exec=\"$prefix/kestrel\"" "$entry" || fail "Exec does not start $prefix/kestrel: $(grep '^Exec=' "$entry")"
grep -qxF "Path=$prefix" "$entry" || fail "Path is not $prefix: $(grep '^Path=' "$entry")"
grep -qxF "Icon=$prefix/kestrel.png" "$entry" || fail "Icon is not $prefix/kestrel.png: $(grep '^Icon=' "$entry")"
echo "install: $prefix holds ${actual[*]}"
