#!/usr/bin/env bash
# kestrel started from another working directory opens its window with the
# exact title, on a display without a window manager: a menu bar above a
# 640x480 client area that shows the whole cream surface. It found its
# setup file and log in its own folder (no report), and runs on.
source "$(dirname "$0")/qt_lib.sh"
qt_begin
qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"
log "window at ($WIN_X, $WIN_Y), ${WIN_WIDTH}x$WIN_HEIGHT; menu bar $BAR_HEIGHT px"

name=$(xdotool getwindowname "$id")
[[ $name == "$QT_TITLE" ]] || fail "title is \"$name\""

# Past the first refresh pass (about a second after the window): no report.
sleep 2
qt_running || fail "kestrel ended by itself"
reports=$(qt_report_lines)
[[ -z $reports ]] || fail "reports on standard error: $reports"
[[ -z $(xdotool search --onlyvisible --name '^Unhandled Error' 2>/dev/null || true) ]] || fail "an error box is open"
log "PASS"
