#!/usr/bin/env bash
# Escape shows "Press any key to continue" on row 30, pixel for pixel, and
# waits; the next key ends the program with exit code 0.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
start_program
driver_wait_window 60

driver_keys Escape
# The prompt appears within a pass (0.1 s) and a presentation (20 ms).
wait_prompt 10
cat "$run_dir/row30.log" >&2
# The prompt waits for a key: still running a moment later.
sleep 0.5
running || fail "the program ended without a key"

driver_keys space
expect_exit_0 10
log "PASS"
