#!/usr/bin/env bash
# The spot log renamed away for a moment, as a decoder that starts a new log
# does, then back: the refresh pass that misses it reports 53 at line 239 and
# 52 at lines 240 and 241, each once, and draws no spot. Answered Yes, the
# program gets over it by itself: no further report opens, and the next
# refresh draws the log again. The pictures are checked pixel for pixel
# against kestrel-render of the folder with the log, and, for the chart
# area, without it (the latest-spot panel and the others list keep their
# text until they are written again).
source "$(dirname "$0")/lib.sh"
: "${KESTREL_RENDER:?}"
e2e_begin
program="$e2e_run_dir/program"
away="$e2e_run_dir/spots.away"
chart_area=584x272+28+32  # the axes, the grid and every spot of the fixture

with_log="$e2e_run_dir/with-log.png"
without_log="$e2e_run_dir/without-log.png"
"$KESTREL_RENDER" "$program" "$with_log" || fail "kestrel-render failed on the folder"
mv "$program/spots.log" "$away"
status=0
"$KESTREL_RENDER" "$program" "$without_log" 2>/dev/null || status=$?
((status == 1)) || fail "kestrel-render without the log: status $status, not 1 (reports shown)"
mv "$away" "$program/spots.log"

e2e_trace_boxes
e2e_start_program
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60
e2e_wait_client_shows "$with_log" 30
log "the window shows the log"

# Away until the first report is open; the control thread waits there, so
# the log is back long before the pass goes on.
mv "$program/spots.log" "$away"
e2e_box_text 1 >/dev/null
sleep 3
mv "$away" "$program/spots.log"
e2e_answer_box 1 53 'Line:239\nFile not found\nContinue?' y
e2e_answer_box 2 52 'Line:240\nBad file name or number\nContinue?' y
e2e_answer_box 3 52 'Line:241\nBad file name or number\nContinue?' y

# The pass ends with the frame and no spot; the next refresh (about ten
# seconds on) draws the log again.
e2e_wait_client_shows "$without_log" 5 "$chart_area"
log "the window shows the chart without spots"
e2e_wait_client_shows "$with_log" 30
log "the window shows the log again"
boxes=$(e2e_box_count)
((boxes == 3)) || fail "$boxes reports opened, expected 3"
kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended by itself"
log "PASS"
