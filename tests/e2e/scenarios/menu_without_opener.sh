#!/usr/bin/env bash
# With no opener to start, a menu item does what a command that cannot be
# started does on Windows: nothing. No box, no report, and the program
# goes on (Escape and a key still end it with exit code 0).
source "$(dirname "$0")/../desktop.sh"
desktop_begin
driver_without_opener
start_program
driver_wait_window 60

menu_place "Edit setup file"
driver_press "$MENU_X" "$MENU_Y"
sleep 1
driver_release
menu_place Help
driver_click "$MENU_X" "$MENU_Y"
sleep 1.5
running || fail "the program ended"
driver_box_visible && fail "a report box opened"
(($(driver_box_count) == 0)) || fail "$(driver_box_count) reports"
(($(driver_opened_count KestrelUS003.set) + $(driver_opened_count "Kestrel Help.txt") == 0)) ||
    fail "the opener outside the PATH was called"

driver_keys Escape
wait_prompt 10
driver_keys space
expect_exit_0 10
log "PASS"
