#!/usr/bin/env bash
# windows_start.sh x64|x86: a Windows zip as an operator gets it, unpacked
# as Extract All does (into a fresh folder named after the zip: its files
# are at its top), kestrel.exe started there under Wine (the 32-bit Wine for
# x86). Its window comes up with the icon in
# the title bar, shows the chart of the sample files that kestrel-render
# (from the Linux archive of the same release) draws for that folder, and
# no message box opens within two refreshes; Escape and a key end it with
# exit code 0.
#
# Runs on the wine desktop of tests/e2e, in the prefix the end-to-end tests
# share. Environment: RELEASE_DIR, the folder of the archives; E2E_BUILD and
# KESTREL_ROW30_MASK as for the tests in tests/e2e.
case ${1:-} in
x64) E2E_DESKTOP=wine ;;
x86) E2E_DESKTOP=wine32 ;;
*) echo "usage: windows_start.sh x64|x86" >&2; exit 2 ;;
esac
source "$(dirname "$0")/../e2e/desktop.sh"
source "$E2E_SUPPORT/release_start.sh"
: "${RELEASE_DIR:?}" "${E2E_BUILD:?}" "${KESTREL_ROW30_MASK:?}"
zip=$(find "$RELEASE_DIR" -maxdepth 1 -name "kestrel-*-windows-$1.zip" -print -quit)
tarball=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel-*-linux-x86_64.tar.gz' -print -quit)
[[ -n $zip && -n $tarball ]] || fail "no release archives in $RELEASE_DIR"
top=$(basename "$zip" .zip)

# Unpacked before the run folder exists, as the desktop starts from a
# program file; the unpacked folder then replaces the program's folder.
mkdir -p "$E2E_BUILD/e2e-runs"
unpacked=$(mktemp -d "$E2E_BUILD/e2e-runs/release-unpack.XXXXXX")
unzip -q "$zip" -d "$unpacked/$top"
[[ -f $unpacked/$top/kestrel.exe ]] || fail "$zip holds no kestrel.exe at its top"
KESTREL_EXE=$unpacked/$top/kestrel.exe
desktop_begin
release_take_folder "$unpacked/$top"
release_linux_render "$tarball"
release_expected "$render" "$program"
program_name=kestrel.exe
release_start_window

# The title bar carries the program's 16-pixel icon.
wine_window_geometry "$wine_window"
wine_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$((CLIENT_Y - WIN_Y))" "$run_dir/frame.ppm"
place=$("$PYTHON" "$E2E_SUPPORT/icon_match.py" "$run_dir/frame.ppm" "$E2E_DIR/../../dist/kestrel.ico" 16) ||
    fail "the title bar does not show the icon (see $run_dir/frame.ppm)"
log "the icon is at $place in the window's frame"

# The first refresh pass draws the chart within a moment of the menu bar; a
# refresh comes every hundred passes of a tenth of a second: two of them
# (and a margin) after the window came up, still no box, still the same
# chart.
release_shows_chart
release_stays_quiet "$window_up"
release_escape_ends
log "PASS"
