#!/usr/bin/env bash
# Holding the mouse button on "Edit setup file" for a second opens the setup
# file in exactly one Notepad window.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/menu_lib.sh"
e2e_begin
menu_start
menu_expect_one_notepad "$MENU_EDIT_X" "$MENU_Y" "KestrelUS003.set - Notepad"
(($(menu_count_windows "Kestrel Help.txt - Notepad") == 0)) || fail "the help file opened too"
log "PASS"
