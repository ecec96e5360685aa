#!/usr/bin/env bash
# Ctrl+Break (Ctrl+Pause) in the running loop ends kestrel with exit code 0
# (taken as an ordinary key it would be ignored and kestrel would go on).
source "$(dirname "$0")/qt_lib.sh"
qt_begin
qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"
qt_focus "$id"

xdotool key ctrl+Break
qt_wait_exit 5
((qt_program_status == 0)) || fail "exit code $qt_program_status, not 0"
log "PASS"
