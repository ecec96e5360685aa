#!/usr/bin/env bash
# A stop signal from the desktop or the terminal (stop_signal.sh TERM, HUP
# or INT) ends the program as on a close request: exit code 0, not the
# signal's, and no core.
source "$(dirname "$0")/../desktop.sh"
signal=${1:?stop_signal.sh TERM|HUP|INT}
desktop_begin
allow_cores
start_program
driver_wait_window 60

since=$(date +%s%N)
kill -s "$signal" "$program_pid"
log "SIG$signal sent to pid $program_pid"
expect_clean_end 10 "$since"
log "PASS"
