#!/usr/bin/env bash
# The mouse button held on a menu item for a second opens the item's file
# exactly once with the desktop's opener, in the program's folder: "Edit
# setup file" the setup file, "Help" the help file, whose name holds a
# blank. The program does not wait for the editor and shows no report.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
cp "$E2E_DIR/../../dist/Kestrel Help.txt" "$run_dir/program/"
start_program
driver_wait_window 60

menu_place "Edit setup file"
driver_press "$MENU_X" "$MENU_Y"
sleep 1
driver_release
expect_opened KestrelUS003.set 1 15
(($(driver_opened_count "Kestrel Help.txt") == 0)) || fail "the help file opened too"

menu_place Help
driver_press "$MENU_X" "$MENU_Y"
sleep 1
driver_release
expect_opened "Kestrel Help.txt" 1 15
(($(driver_opened_count KestrelUS003.set) == 1)) || fail "the setup file opened again"

running || fail "the program ended"
(($(driver_box_count) == 0)) || fail "$(driver_box_count) reports"
log "PASS"
