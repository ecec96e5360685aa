#!/usr/bin/env bash
# The menu bar from the keyboard, as in a Windows program: F10 gives it the
# keyboard with "Edit setup file" highlighted, which opens the setup file,
# once however long it stays highlighted. F10, Right and Escape in a row
# highlight "Edit setup file" and then "Help", opening each once, and leave
# the bar: that Escape is the bar's and does not start the end of the
# program. A lone Alt does what F10 does. Afterwards the keys are the
# program's again: Escape, then a key, ends it with exit code 0.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
cp "$E2E_DIR/../../dist/Kestrel Help.txt" "$run_dir/program/"
start_program
driver_wait_window 60

# A press on the chart (below the menu bar at any scale) brings the window
# forward again, once an editor has opened (Wine activates it only so), and
# takes the keyboard back from the bar. Then a second: the polls see a
# highlight that goes off and on again between two of them as one.
menu_place "Edit setup file"
chart_x=$MENU_X chart_y=$((MENU_Y + 100))
at_chart() {
    driver_click "$chart_x" "$chart_y"
    sleep 1
}

# The Escape was the bar's: had it reached the program, the program would
# now wait at its closing prompt, and a key would end it.
expect_escape_kept() {
    driver_keys space
    sleep 1
    running || fail "a key ended the program: the Escape that left the bar reached it"
}

driver_keys F10
expect_opened KestrelUS003.set 1 15
(($(driver_opened_count "Kestrel Help.txt") == 0)) || fail "the help file opened too"
log "F10: the setup file, once"

at_chart
driver_keys F10 Right Escape
expect_opened "Kestrel Help.txt" 1 15
expect_opened KestrelUS003.set 2 15
expect_escape_kept
log "F10 Right Escape: the setup file and the help, once each; the Escape was the bar's"

at_chart
driver_keys Alt_L Escape
expect_opened KestrelUS003.set 3 15
expect_escape_kept
(($(driver_opened_count "Kestrel Help.txt") == 1)) || fail "the help file opened again"
log "Alt Escape: the setup file once more"

(($(driver_box_count) == 0)) || fail "$(driver_box_count) reports"
at_chart
driver_keys Escape
wait_prompt 10
driver_keys space
expect_exit_0 10
log "PASS"
