#!/usr/bin/env bash
# Pause freezes the loop, and the key that releases it is not queued: an
# Escape pressed then shows no prompt. Ctrl+Break in the running loop ends
# the program with exit code 0 (taken as an ordinary key it would be
# ignored and the program would go on).
source "$(dirname "$0")/lib.sh"
e2e_begin
mask="$e2e_run_dir/row30-mask.txt"
"${KESTREL_ROW30_MASK:?}" >"$mask" || fail "could not draw the expected row 30"
client="$e2e_run_dir/client.ppm"

prompt_shown() {
    e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$client" &&
        e2e_pixels row30 "$client" "$mask" >"$e2e_run_dir/row30.log" 2>&1
}

e2e_start_program
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60

xdotool key Pause
sleep 0.5
xdotool key Escape
# Ten passes' worth of time: a queued Escape would have shown the prompt.
sleep 1.5
prompt_shown && fail "the Escape that ended the pause was queued"

xdotool key ctrl+Break
e2e_wait_exit 10
((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
log "PASS"
