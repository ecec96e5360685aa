#!/usr/bin/env bash
# kestrel.exe started from another working directory opens its window with
# the exact title, and its client area shows the whole cream 640x480 surface
# (the window grew by the menu bar's height, so no row is cut off).
source "$(dirname "$0")/lib.sh"
e2e_begin
e2e_start_program
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60
log "client area at ($CLIENT_X, $CLIENT_Y)"

# The title is exact: the pattern search above is anchored, and here the
# X name is compared as a whole.
name=$(xdotool getwindowname "$id")
[[ $name == "$TITLE" ]] || fail "title is \"$name\""

# Still running: nothing ended it.
kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended by itself"
log "PASS"
