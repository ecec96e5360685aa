#!/usr/bin/env bash
# The spot log renamed away for a moment, as a decoder that starts a new log
# does, then back: the refresh pass that misses it reports 53 at line 239 and
# 52 at lines 240 and 241, each once, and draws no spot. Answered Yes, the
# program gets over it by itself: no further report opens, and the next
# refresh draws the log again. The pictures are checked pixel for pixel
# against kestrel-render of the folder with the log, and, for the chart
# area, without it (the latest-spot panel and the others list keep their
# text until they are written again).
source "$(dirname "$0")/../desktop.sh"
: "${KESTREL_RENDER:?}"
desktop_begin
program="$run_dir/program"
away="$run_dir/spots.away"
chart_area=584x272+28+32 # the axes, the grid and every spot of the fixture

with_log="$run_dir/with-log.png"
without_log="$run_dir/without-log.png"
"$KESTREL_RENDER" "$program" "$with_log" || fail "kestrel-render failed on the folder"
mv "$program/spots.log" "$away"
status=0
"$KESTREL_RENDER" "$program" "$without_log" 2>/dev/null || status=$?
((status == 1)) || fail "kestrel-render without the log: status $status, not 1 (reports shown)"
mv "$away" "$program/spots.log"

start_program
driver_wait_window 60
wait_client_shows "$with_log" 30
log "the window shows the log"

# Away until the first report is open; the control thread waits there, so
# the log is back long before the pass goes on.
mv "$program/spots.log" "$away"
driver_wait_box 1 53 'Line:239 File not found Continue?'
# Where the desktop keeps the report lines, the open's names the file.
status=0
named=$(driver_report_file 1) || status=$?
if ((status != 2)); then
    [[ $named == "$program/spots.log" ]] || fail "report 1 names \"$named\", not $program/spots.log"
    log "report 1 names $named"
fi
sleep 3
mv "$away" "$program/spots.log"
driver_answer_box yes
driver_wait_box 2 52 'Line:240 Bad file name or number Continue?'
driver_answer_box yes
driver_wait_box 3 52 'Line:241 Bad file name or number Continue?'
driver_answer_box yes

# The pass ends with the frame and no spot; the next refresh (about ten
# seconds on) draws the log again.
wait_client_shows "$without_log" 5 "$chart_area"
log "the window shows the chart without spots"
wait_client_shows "$with_log" 30
log "the window shows the log again"
(($(driver_box_count) == 3)) || fail "$(driver_box_count) reports opened, expected 3"
running || fail "the program ended by itself"
log "PASS"
