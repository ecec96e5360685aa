#!/usr/bin/env bash
# The display ends under the running program (a logout, the display server
# stopped or crashed): the program ends as on a close request, with exit
# code 0 and no core. With "box", a report box is open at that moment: the
# spot log is renamed away, and the first report of it is up.
source "$(dirname "$0")/../desktop.sh"
with_box=${1:-}
desktop_begin
allow_cores
start_program
driver_wait_window 60

if [[ $with_box == box ]]; then
    mv "$run_dir/program/spots.log" "$run_dir/spots.away"
    driver_wait_box 1 53 'Line:239 File not found Continue?'
fi

since=$(date +%s%N)
driver_stop_display
expect_clean_end 10 "$since"
sed 's/^/  stderr: /' "$run_dir/stderr.txt" >&2
if [[ $with_box == box ]]; then
    (($(driver_box_count) == 1)) || fail "$(driver_box_count) reports, expected the 1 that was open"
fi
log "PASS"
