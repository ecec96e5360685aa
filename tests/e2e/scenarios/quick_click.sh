#!/usr/bin/env bash
# A click on a menu item quicker than the menu is polled (press and release
# 10 ms apart) opens the item's file exactly once; a press held across many
# polls (three seconds) opens it once too.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
cp "$E2E_DIR/../../dist/Kestrel Help.txt" "$run_dir/program/"
start_program
driver_wait_window 60

menu_place "Edit setup file"
driver_click "$MENU_X" "$MENU_Y"
expect_opened KestrelUS003.set 1 15

menu_place Help
driver_click "$MENU_X" "$MENU_Y"
expect_opened "Kestrel Help.txt" 1 15

menu_place "Edit setup file"
driver_press "$MENU_X" "$MENU_Y"
sleep 3
driver_release
expect_opened KestrelUS003.set 2 15
(($(driver_opened_count "Kestrel Help.txt") == 1)) || fail "the help file opened again"
running || fail "the program ended"
log "PASS"
