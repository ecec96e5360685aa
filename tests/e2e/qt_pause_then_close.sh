#!/usr/bin/env bash
# Pause holds the loop, and the key that releases it is not queued: an
# Escape pressed then shows no prompt. Paused again, the close button still
# ends kestrel with exit code 0.
source "$(dirname "$0")/qt_lib.sh"
qt_begin
mask="$qt_run_dir/row30-mask.txt"
"${KESTREL_ROW30_MASK:?}" >"$mask" || fail "could not draw the expected row 30"
client="$qt_run_dir/client.ppm"

qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"
qt_focus "$id"

xdotool key Pause
sleep 0.5
xdotool key Escape
# Ten passes' worth of time: a queued Escape would have shown the prompt.
sleep 1.5
qt_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$client"
qt_pixels row30 "$client" "$mask" >/dev/null 2>&1 && fail "the Escape that ended the pause was queued"
qt_running || fail "kestrel ended by itself"

xdotool key Pause
sleep 0.5
"$QT_PYTHON" "$QT_E2E_DIR/qt_close_window.py" "$id" || fail "could not send the close request"
qt_wait_exit 5
((qt_program_status == 0)) || fail "exit code $qt_program_status, not 0"
log "PASS"
