#!/usr/bin/env bash
# The close button ends the program at once with exit code 0.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
start_program
driver_wait_window 60
driver_close_request
expect_exit_0 10
log "PASS"
