#!/usr/bin/env bash
# The opener is there but finds no program for the file, as xdg-open on a
# bare window manager or without a text editor does: it ends with status 3.
# Nothing opens, so standard error says so, once per file handed over, in
# one line that names the file and what to set (xdg-mime default). No box
# opens, and Escape and a key still end the program with exit code 0.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
qt_opener_exits 3
start_program
driver_wait_window 60

for item in "Edit setup file" Help; do
    menu_place "$item"
    driver_press "$MENU_X" "$MENU_Y"
    sleep 1
    driver_release
done
expect_opened KestrelUS003.set 1 15
expect_opened "Kestrel Help.txt" 1 15

said() { (($(grep -a -c "^kestrel: no program on this desktop opens \"$1\" .*xdg-mime default" "$run_dir/stderr.txt") == 1)); }
wait_until 10 "the line for the setup file" said KestrelUS003.set || fail "standard error: $(cat "$run_dir/stderr.txt")"
wait_until 10 "the line for the help" said "Kestrel Help.txt" || fail "standard error: $(cat "$run_dir/stderr.txt")"
log "standard error: $(grep -a '^kestrel: no program' "$run_dir/stderr.txt" | head -n1)"
driver_box_visible && fail "a report box opened"
(($(driver_box_count) == 0)) || fail "$(driver_box_count) reports"

driver_keys Escape
wait_prompt 10
driver_keys space
expect_exit_0 10
log "PASS"
