#!/usr/bin/env bash
# With no xdg-open on the PATH an item does what a command that cannot be
# started does on Windows: nothing. No box, no line on standard error, and
# kestrel goes on (Escape and a key still end it with exit code 0).
source "$(dirname "$0")/qt_lib.sh"
source "$(dirname "$0")/qt_menu_lib.sh"
qt_begin
mkdir -p "$qt_run_dir/empty-bin"
QT_PATH="$qt_run_dir/empty-bin"
qt_menu_start

qt_menu_hold "$MENU_EDIT_X" "$MENU_Y" 1
qt_menu_click "$MENU_HELP_X" "$MENU_Y"
sleep 1.5
qt_running || fail "kestrel ended"
[[ -z $(xdotool search --onlyvisible --name '^Unhandled Error' 2>/dev/null || true) ]] || fail "an error box opened"
reports=$(qt_report_lines)
[[ -z $reports ]] || fail "reports on standard error: $reports"
(($(qt_opened_count) == 0)) || fail "the stub outside the PATH was called"

qt_focus "$MENU_WINDOW"
xdotool key Escape
sleep 0.5
xdotool key space
qt_wait_exit 5
((qt_program_status == 0)) || fail "exit code $qt_program_status, not 0"
log "PASS"
