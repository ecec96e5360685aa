#!/usr/bin/env bash
# The program started from another working directory opens its window with
# the exact title: a menu bar above a client area that shows the whole
# cream surface (the window grew by the menu bar, so no row is cut off).
# It found its setup file and log in its own folder (no report), and runs
# on. Where the desktop tells a window's icons: with no icon theme that
# knows Kestrel, the window carries the icon beside the program (the
# portable folder's kestrel.png) at 48x48 for the taskbar.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
cp "$E2E_DIR/../../dist/kestrel.png" "$run_dir/program/"
mkdir -p "$run_dir/no-icons"
export XDG_DATA_DIRS="$run_dir/no-icons" XDG_DATA_HOME="$run_dir/no-icons"
start_program
driver_wait_window 60

title=$(driver_window_title)
[[ $title == "$TITLE" ]] || fail "title is \"$title\""
status=0
icons=$(driver_window_icons) || status=$?
if ((status == 0)); then
    grep -qx 48x48 <<<"$icons" || fail "the window has no 48x48 icon: $icons"
    log "icons: $(tr '\n' ' ' <<<"$icons")"
fi

# Past the first refresh pass (about a second after the window): no report.
sleep 2
running || fail "the program ended by itself"
(($(driver_box_count) == 0)) || fail "$(driver_box_count) reports"
driver_box_visible && fail "a report box is open"
log "PASS"
