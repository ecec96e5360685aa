#!/usr/bin/env bash
# kestrel started from another working directory opens its window with the
# exact title, on a display without a window manager: a menu bar above a
# 640x480 client area that shows the whole cream surface. It found its
# setup file and log in its own folder (no report), and runs on. With no
# icon theme that knows Kestrel, its window carries the icon beside the
# program (the portable folder's kestrel.png) for the taskbar.
source "$(dirname "$0")/qt_lib.sh"
qt_begin
cp "$QT_E2E_DIR/../../dist/kestrel.png" "$qt_run_dir/program/"
mkdir -p "$qt_run_dir/no-icons"
export XDG_DATA_DIRS="$qt_run_dir/no-icons" XDG_DATA_HOME="$qt_run_dir/no-icons"
qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"
log "window at ($WIN_X, $WIN_Y), ${WIN_WIDTH}x$WIN_HEIGHT; menu bar $BAR_HEIGHT px"

name=$(xdotool getwindowname "$id")
[[ $name == "$QT_TITLE" ]] || fail "title is \"$name\""
# _NET_WM_ICON, which xprop draws as "Icon (W x H):" and the picture.
xprop -id "$id" _NET_WM_ICON >"$qt_run_dir/icon.txt" 2>&1 || true
icon=$(head -c 200 "$qt_run_dir/icon.txt")
[[ $icon == *"Icon (48 x 48):"* ]] || fail "the window has no 48x48 icon: $icon"

# Past the first refresh pass (about a second after the window): no report.
sleep 2
qt_running || fail "kestrel ended by itself"
reports=$(qt_report_lines)
[[ -z $reports ]] || fail "reports on standard error: $reports"
[[ -z $(xdotool search --onlyvisible --name '^Unhandled Error' 2>/dev/null || true) ]] || fail "an error box is open"
log "PASS"
