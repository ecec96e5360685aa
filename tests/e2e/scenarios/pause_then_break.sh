#!/usr/bin/env bash
# Pause holds the loop, and the key that releases it is not queued: an
# Escape pressed then shows no prompt. Ctrl+Break in the running loop then
# ends the program with exit code 0 (taken as an ordinary key it would be
# ignored and the program would go on).
source "$(dirname "$0")/../desktop.sh"
desktop_begin
start_program
driver_wait_window 60

driver_keys Pause
sleep 0.5
driver_keys Escape
# Ten passes' worth of time: a queued Escape would have shown the prompt.
sleep 1.5
prompt_shown && fail "the Escape that ended the pause was queued"
running || fail "the program ended by itself"

driver_keys ctrl+Break
expect_exit_0 10
log "PASS"
