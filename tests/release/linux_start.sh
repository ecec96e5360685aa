#!/usr/bin/env bash
# The Linux archive as an operator gets it: unpacked into a fresh folder,
# its native kestrel started there on a private Xvfb. The window comes up,
# shows the chart that the archive's kestrel-render draws for that folder,
# and no message box opens within two refreshes; Escape and a key end it
# with exit code 0.
#
# Runs on the bare x11 desktop of tests/e2e. Environment: RELEASE_DIR, the
# folder of the archives; E2E_BUILD and KESTREL_ROW30_MASK as for the tests
# in tests/e2e.
E2E_DESKTOP=x11
source "$(dirname "$0")/../e2e/desktop.sh"
source "$E2E_SUPPORT/release_start.sh"
: "${RELEASE_DIR:?}" "${E2E_BUILD:?}" "${KESTREL_ROW30_MASK:?}"
tarball=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel-*-linux-x86_64.tar.gz' -print -quit)
[[ -n $tarball ]] || fail "no Linux archive in $RELEASE_DIR"
top=$(basename "$tarball" .tar.gz)

# Unpacked before the run folder exists, as the desktop starts from a
# program file; the unpacked folder then replaces the program's folder.
mkdir -p "$E2E_BUILD/e2e-runs"
unpacked=$(mktemp -d "$E2E_BUILD/e2e-runs/release-unpack.XXXXXX")
tar -xzf "$tarball" -C "$unpacked"
# An archive without the programs fails here: this test is never skipped.
[[ -x $unpacked/$top/kestrel ]] || fail "$tarball holds no $top/kestrel"
[[ -x $unpacked/$top/kestrel-render ]] || fail "$tarball holds no $top/kestrel-render"
KESTREL_QT_EXE=$unpacked/$top/kestrel
desktop_begin
release_take_folder "$unpacked/$top"
release_expected "$program/kestrel-render" "$program"
program_name=kestrel
release_start_window
release_shows_chart
release_stays_quiet "$window_up"
# No window manager gives the window the keyboard: driver_keys gives it.
release_escape_ends
log "PASS"
