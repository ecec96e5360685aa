#!/usr/bin/env bash
# Each menu item opens its file exactly once through `xdg-open FILE`, run
# in kestrel's folder: when the mouse button is held on it for a second,
# and when it is clicked faster than the menu is polled. kestrel does not
# wait for the editor and shows no report.
source "$(dirname "$0")/qt_lib.sh"
source "$(dirname "$0")/qt_menu_lib.sh"
qt_begin
qt_menu_start

qt_menu_hold "$MENU_EDIT_X" "$MENU_Y" 1
qt_expect_opened 1 "KestrelUS003.set"
qt_menu_hold "$MENU_HELP_X" "$MENU_Y" 1
qt_expect_opened 2 "Kestrel Help.txt"
qt_menu_click "$MENU_EDIT_X" "$MENU_Y"
qt_expect_opened 3 "KestrelUS003.set"
qt_menu_click "$MENU_HELP_X" "$MENU_Y"
qt_expect_opened 4 "Kestrel Help.txt"

qt_running || fail "kestrel ended"
reports=$(qt_report_lines)
[[ -z $reports ]] || fail "reports on standard error: $reports"
log "PASS"
