#!/usr/bin/env bash
# The Windows zip as an operator gets it: unpacked into a fresh folder,
# kestrel.exe started there under Wine. Its window comes up with the icon in
# the title bar, shows the chart of the sample files that kestrel-render
# (from the Linux archive of the same release) draws for that folder, and
# no message box opens within two refreshes; Escape and a key end it with
# exit code 0.
#
# Environment: RELEASE_DIR, the folder of the archives; E2E_BUILD and
# KESTREL_ROW30_MASK as for the tests in tests/e2e.
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../support/release_start.sh"
: "${RELEASE_DIR:?}" "${KESTREL_ROW30_MASK:?}"
readonly SUPPORT=$E2E_DIR/../support
zip=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel-*-windows-x64.zip' -print -quit)
tarball=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel-*-linux-x86_64.tar.gz' -print -quit)
[[ -n $zip && -n $tarball ]] || fail "no release archives in $RELEASE_DIR"
top=$(basename "$zip" .zip)

# Unpacked before the run folder exists, as lib.sh starts from a program file.
mkdir -p "$E2E_BUILD/e2e-runs"
unpacked=$(mktemp -d "$E2E_BUILD/e2e-runs/release-unpack.XXXXXX")
unzip -q "$zip" -d "$unpacked"
[[ -f $unpacked/$top/kestrel.exe ]] || fail "$zip holds no $top/kestrel.exe"
KESTREL_EXE=$unpacked/$top/kestrel.exe
e2e_begin
program=$e2e_run_dir/program
rm -rf "$program"
mv "$unpacked/$top" "$program"
rmdir "$unpacked"
log "unpacked: $(cd "$program" && ls | tr '\n' ' ')"

mkdir -p "$e2e_run_dir/linux"
tar -xzf "$tarball" -C "$e2e_run_dir/linux"
render=$(find "$e2e_run_dir/linux" -name kestrel-render -type f -print -quit)
[[ -n $render ]] || fail "$tarball holds no kestrel-render"
expected=$e2e_run_dir/expected.png
"$render" "$program" "$expected" || fail "kestrel-render reports on the unpacked folder"
mask=$e2e_run_dir/row30-mask.txt
"$KESTREL_ROW30_MASK" >"$mask" || fail "could not draw the expected row 30"

# Every message box that opens is traced by Wine into wine.log.
export WINEDEBUG=-all,trace+msgbox
e2e_start_program
started=$SECONDS
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60
window_up=$SECONDS
log "window up after $((window_up - started)) s"

program_name=kestrel.exe
box_hint=" (see $e2e_run_dir/wine.log)"
boxes() {
    local traced shown
    traced=$(grep -ac 'MSGBOX_OnInit' "$e2e_run_dir/wine.log" || true)
    shown=$(xdotool search --name '^Unhandled Error' 2>/dev/null | wc -l || true)
    echo $((traced + shown))
}

# The title bar carries the program's 16-pixel icon.
e2e_window_geometry "$id"
e2e_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$((CLIENT_Y - WIN_Y))" "$e2e_run_dir/frame.ppm"
place=$(python3 "$SUPPORT/icon_match.py" "$e2e_run_dir/frame.ppm" "$E2E_DIR/../../dist/kestrel.ico" 16) ||
    fail "the title bar does not show the icon (see $e2e_run_dir/frame.ppm)"
log "the icon is at $place in the window's frame"

# The first refresh pass draws the chart within a moment of the menu bar; a
# refresh comes every hundred passes of a tenth of a second: two of them
# (and a margin) after the window came up, still no box, still the same
# chart.
release_shows_chart
release_stays_quiet "$window_up"
release_escape_ends
(($(boxes) == 0)) || fail "a message box opened (see $e2e_run_dir/wine.log)"
log "PASS"
