#!/usr/bin/env bash
# kestrel under a real window manager (openbox, Debian's defaults, on Xvfb):
# the window is decorated, its client area 640x480 under the menu bar shows
# what kestrel-render draws. With the log gone, a report box opens above
# the chart with the keyboard, wide enough for the title bar to show its
# whole title. Only Yes or No answers it, as on Windows: Escape, the window
# manager's close request and a direct WM_DELETE_WINDOW leave it open and
# the program running; Enter answers Yes and the program goes on, each
# report on standard error ending with " -> Yes". With the log back, the
# chart returns; the window manager's close request on the window ends
# kestrel with exit code 0.
source "$(dirname "$0")/qt_lib.sh"
: "${KESTREL_RENDER:?}"
qt_begin
qt_start_window_manager
program="$qt_run_dir/program"
cp "$QT_E2E_DIR"/../render/fixtures/worked_example/* "$program/"
log_name=$(head -n1 "$program/KestrelUS003.set" | tr -d '\r')
[[ -f $program/$log_name ]] || fail "the fixture's setup file names $log_name, which is not there"

expected="$qt_run_dir/expected.png"
"$KESTREL_RENDER" "$program" "$expected" || fail "kestrel-render failed on the folder"

# The title bar of a wide window titled as the report, for comparison.
caption="Unhandled Error #53"
qt_start_helper "$qt_run_dir/xmessage.log" xmessage -title "$caption" -geometry 700x60+100+100 "reference"
reference=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" 2>/dev/null) ||
    fail "the reference window did not come up"
reference=${reference%%$'\n'*}
qt_wait_active "$reference" 10
qt_shot_title_bar "$reference" "$qt_run_dir/reference-title.ppm"
kill "${qt_helper_pids[0]}"
wait "${qt_helper_pids[0]}" 2>/dev/null || true
qt_helper_pids=()

qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"
qt_frame_extents "$id"
((FRAME_TOP > 0)) || fail "the window has no title bar (frame $FRAME_LEFT, $FRAME_RIGHT, $FRAME_TOP, $FRAME_BOTTOM)"
log "decorated: frame $FRAME_LEFT, $FRAME_RIGHT, $FRAME_TOP, $FRAME_BOTTOM; menu bar $BAR_HEIGHT px"
qt_wait_client_shows "$expected" 15
log "the client area shows the rendered picture"

# The log goes away: the next refresh reports it missing.
mv "$program/$log_name" "$program/$log_name.away"
box=$(qt_wait_window_named "^$caption\$" 25)
qt_wait_active "$box" 5
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING)
stacking=${stacking#*# }
stacking=" ${stacking//,/} "
main_hex=$(printf '0x%x' "$id") box_hex=$(printf '0x%x' "$box")
[[ $stacking == *" $main_hex "* && $stacking == *" $box_hex "* ]] ||
    fail "the window manager does not list the window and the box (stacking:$stacking)"
main_at=${stacking%% "$main_hex" *}
box_at=${stacking%% "$box_hex" *}
((${#box_at} > ${#main_at})) || fail "the box is not above the window (stacking:$stacking)"
log "the box is above the window and has the keyboard"

qt_shot_title_bar "$box" "$qt_run_dir/box-title.ppm"
qt_window_geometry "$box"
qt_pixels title-shown "$qt_run_dir/reference-title.ppm" "$qt_run_dir/box-title.ppm" ||
    fail "the box ($WIN_WIDTH px wide) does not show its whole title (see $qt_run_dir/box-title.ppm)"
log "the box, $WIN_WIDTH px wide, shows its whole title"

first="Unhandled Error #53: Line:239 File not found Continue?"
# still_open WHAT: the box and the program are still there after WHAT.
still_open() {
    sleep 1
    xdotool getwindowname "$box" >/dev/null 2>&1 || fail "$1 closed the box"
    qt_running || fail "$1 ended kestrel"
    [[ $(qt_report_lines) == "$first" ]] || fail "after $1, standard error says \"$(qt_report_lines)\""
}
xdotool key Escape
still_open "Escape"
qt_wm_close "$box"
still_open "the window manager's close request"
"$QT_PYTHON" "$QT_E2E_DIR/qt_close_window.py" "$box" || fail "could not send the close request"
still_open "WM_DELETE_WINDOW"
log "Escape and close requests leave the box open"

# Enter answers Yes; the two reports that follow on the missing log too.
# The log is back before the last one, so the next refresh draws it.
answer_yes() {
    qt_wait_active "$1" 5
    xdotool key Return
    local deadline=$((SECONDS + 5))
    while xdotool getwindowname "$1" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "box $1 did not close after Enter"
        sleep 0.05
    done
}
answer_yes "$box"
answer_yes "$(qt_wait_window_named '^Unhandled Error #52$' 10)"
mv "$program/$log_name.away" "$program/$log_name"
answer_yes "$(qt_wait_window_named '^Unhandled Error #52$' 10)"
expected_lines="$first -> Yes
Unhandled Error #52: Line:240 Bad file name or number Continue? -> Yes
Unhandled Error #52: Line:241 Bad file name or number Continue? -> Yes"
[[ $(qt_report_lines) == "$expected_lines" ]] || fail "standard error says \"$(qt_report_lines)\", expected \"$expected_lines\""
log "the answers are on standard error"
qt_wait_client_shows "$expected" 25
log "the chart is back"

qt_wm_close "$id"
qt_wait_exit 5
((qt_program_status == 0)) || fail "exit code $qt_program_status, not 0"
[[ $(qt_report_lines) == "$expected_lines" ]] || fail "more reports: \"$(qt_report_lines)\""
log "PASS"
