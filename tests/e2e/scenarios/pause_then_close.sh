#!/usr/bin/env bash
# Paused, the program still ends at once, with exit code 0, on the close
# button.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
start_program
driver_wait_window 60

driver_keys Pause
sleep 0.5
running || fail "the program ended on Pause"
driver_close_request
expect_exit_0 10
log "PASS"
