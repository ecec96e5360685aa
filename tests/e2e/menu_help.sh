#!/usr/bin/env bash
# Holding the mouse button on "Help" for a second opens the help file, whose
# name holds a blank, in exactly one Notepad window.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/menu_lib.sh"
e2e_begin
menu_start
menu_expect_one_notepad "$MENU_HELP_X" "$MENU_Y" "Kestrel Help.txt - Notepad"
(($(menu_count_windows "KestrelUS003.set - Notepad") == 0)) || fail "the setup file opened too"
log "PASS"
