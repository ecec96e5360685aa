#!/usr/bin/env bash
# kestrel under a real window manager (openbox, Debian's defaults): the
# window is decorated, its client area under the menu bar shows what
# kestrel-render draws. With the log gone, a report box opens above the
# chart with the keyboard, wide enough for the title bar to show its whole
# title. Only Yes or No answers it, as on Windows: Escape, the window
# manager's close request and a direct WM_DELETE_WINDOW leave it open and
# the program running; Enter answers Yes and the program goes on, each
# report on standard error ending with " -> Yes". With the log back, the
# chart returns; the window manager's close request on the window ends
# kestrel with exit code 0. On the openbox desktop only.
source "$(dirname "$0")/../desktop.sh"
[[ $E2E_DESKTOP == openbox ]] || fail "window_manager.sh runs on the openbox desktop"
desktop_begin
program="$run_dir/program"
expected="$run_dir/expected.png"
worked_example "$expected"
log_name=$(head -n1 "$program/KestrelUS003.set" | tr -d '\r')
[[ -f $program/$log_name ]] || fail "the fixture's setup file names $log_name, which is not there"

# Sets FRAME_LEFT FRAME_RIGHT FRAME_TOP FRAME_BOTTOM: the widths of the
# window manager's frame around X window $1 (0 when it has none).
frame_extents() {
    local line values
    line=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null || true)
    FRAME_LEFT=0 FRAME_RIGHT=0 FRAME_TOP=0 FRAME_BOTTOM=0
    if [[ $line == *=* ]]; then
        values=${line#*= }
        IFS=', ' read -r FRAME_LEFT FRAME_RIGHT FRAME_TOP FRAME_BOTTOM <<<"$values"
    fi
}

# Shoots the title bar of window $1's frame into the PPM file $2.
shot_title_bar() {
    x11_window_geometry "$1"
    frame_extents "$1"
    ((FRAME_TOP > 0)) || fail "window $1 has no title bar"
    x11_shot $((WIN_X - FRAME_LEFT)) $((WIN_Y - FRAME_TOP)) $((WIN_WIDTH + FRAME_LEFT + FRAME_RIGHT)) "$FRAME_TOP" "$2"
}

is_active() { [[ $(xdotool getactivewindow 2>/dev/null || true) == "$1" ]]; }
wait_active() { wait_until "$2" "window $1 to become the active window" is_active "$1" || fail "window $1 is not active"; }

# The title bar of a wide window titled as the report, for comparison.
caption="Unhandled Error #53"
xmessage -title "$caption" -geometry 700x60+100+100 "reference" >"$run_dir/xmessage.log" 2>&1 &
xmessage_pid=$!
helper_pids+=("$xmessage_pid")
reference=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" 2>/dev/null) ||
    fail "the reference window did not come up"
reference=${reference%%$'\n'*}
wait_active "$reference" 10
shot_title_bar "$reference" "$run_dir/reference-title.ppm"
stop_pids "$xmessage_pid"

start_program
driver_wait_window 60
id=$x11_window
frame_extents "$id"
((FRAME_TOP > 0)) || fail "the window has no title bar (frame $FRAME_LEFT, $FRAME_RIGHT, $FRAME_TOP, $FRAME_BOTTOM)"
log "decorated: frame $FRAME_LEFT, $FRAME_RIGHT, $FRAME_TOP, $FRAME_BOTTOM"
wait_client_shows "$expected" 15
log "the client area shows the rendered picture"

# The log goes away: the next refresh reports it missing.
mv "$program/$log_name" "$program/$log_name.away"
box=$(x11_wait_window_named "^$caption\$" 25)
wait_active "$box" 5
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

shot_title_bar "$box" "$run_dir/box-title.ppm"
pixels title-shown "$run_dir/reference-title.ppm" "$run_dir/box-title.ppm" ||
    fail "the box ($WIN_WIDTH px wide) does not show its whole title (see $run_dir/box-title.ppm)"
log "the box, $WIN_WIDTH px wide, shows its whole title"

first="Unhandled Error #53: Line:239 File not found Continue? (file: $program/heard.txt)"
# still_open WHAT: the box and the program are still there after WHAT.
still_open() {
    sleep 1
    driver_box_visible || fail "$1 closed the box"
    running || fail "$1 ended kestrel"
    [[ $(qt_report_lines) == "$first" ]] || fail "after $1, standard error says \"$(qt_report_lines)\""
}
driver_keys Escape
still_open "Escape"
driver_close_request_box
still_open "the window manager's close request"
"$PYTHON" "$E2E_DIR/close_window.py" "$box" || fail "could not send the close request"
still_open "WM_DELETE_WINDOW"
log "Escape and close requests leave the box open"

# Enter answers Yes; the two reports that follow on the missing log too.
# The log is back before the last one, so the next refresh draws it.
driver_wait_box 1 53 "Line:239 File not found Continue?"
driver_answer_box yes
driver_wait_box 2 52 "Line:240 Bad file name or number Continue?"
mv "$program/$log_name.away" "$program/$log_name"
driver_answer_box yes
driver_wait_box 3 52 "Line:241 Bad file name or number Continue?"
driver_answer_box yes
log "the answers are on standard error"
wait_client_shows "$expected" 25
log "the chart is back"

driver_close_request
expect_exit_0 5
(($(driver_box_count) == 3)) || fail "more reports: \"$(qt_report_lines)\""
log "PASS"
