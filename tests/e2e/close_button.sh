#!/usr/bin/env bash
# A click on the close box of the window's caption ends the program at
# once, with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_begin
e2e_start_program
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60

# Wine draws the caption itself (no window manager): the close box is the
# right-most caption button, inside the frame border.
e2e_window_geometry "$id"
border=$((CLIENT_X - WIN_X))
xdotool mousemove $((WIN_X + WIN_WIDTH - border - 9)) $((WIN_Y + border + 8)) click 1
e2e_wait_exit 10
((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
log "PASS"
