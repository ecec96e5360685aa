#!/usr/bin/env bash
# A report box on a desktop that gives boxes a close button: the box comes
# up above the chart, the desktop's close request leaves it up (only Yes or
# No answer a report), and Enter answers Yes. The spot log is renamed away
# until the first report is open, then back, so once the three reports of
# the missing log are answered the next refresh draws the chart again.
source "$(dirname "$0")/../desktop.sh"
: "${KESTREL_RENDER:?}"
desktop_begin
program="$run_dir/program"
away="$run_dir/spots.away"

with_log="$run_dir/with-log.png"
"$KESTREL_RENDER" "$program" "$with_log" || fail "kestrel-render failed on the folder"

start_program
driver_wait_window 60
wait_client_shows "$with_log" 30
log "the window shows the log"

mv "$program/spots.log" "$away"
driver_wait_box 1 53 'Line:239 File not found Continue?'
wait_until 10 "the report box above the chart" driver_box_visible || fail "the report box is not above the chart"
driver_close_request_box
# Nothing is to happen now: a second is the time given to the box to go,
# if the close request were to close it.
sleep 1
driver_box_visible || fail "the close request took the report box away"
running || fail "the program ended on the close request to the report box"
(($(driver_box_count) == 1)) || fail "$(driver_box_count) reports after the close request, expected 1"
log "the close request left the report box up"

mv "$away" "$program/spots.log"
driver_keys Return
driver_wait_box 2 52 'Line:240 Bad file name or number Continue?'
driver_keys Return
driver_wait_box 3 52 'Line:241 Bad file name or number Continue?'
driver_keys Return
log "Enter answered the three reports"

wait_client_shows "$with_log" 30
(($(driver_box_count) == 3)) || fail "$(driver_box_count) reports opened, expected 3"
running || fail "the program ended by itself"
log "PASS"
