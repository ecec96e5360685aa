#!/usr/bin/env bash
# Escape shows "Press any key to continue" on row 30, pixel for pixel, and
# waits; the next key ends kestrel with exit code 0.
source "$(dirname "$0")/qt_lib.sh"
qt_begin
mask="$qt_run_dir/row30-mask.txt"
"${KESTREL_ROW30_MASK:?}" >"$mask" || fail "could not draw the expected row 30"

qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"
qt_focus "$id"

xdotool key Escape
# The prompt appears within a pass (0.1 s) and a presentation (20 ms).
client="$qt_run_dir/client.ppm"
deadline=$((SECONDS + 5))
until qt_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$client" &&
    qt_pixels row30 "$client" "$mask" >"$qt_run_dir/row30.log" 2>&1; do
    ((SECONDS < deadline)) || { cat "$qt_run_dir/row30.log" >&2; fail "row 30 does not show the prompt"; }
    qt_running || fail "kestrel ended before a key was pressed"
    sleep 0.1
done
cat "$qt_run_dir/row30.log" >&2

# The prompt waits for a key: still running a moment later.
sleep 0.5
qt_running || fail "kestrel ended without a key"

xdotool key space
qt_wait_exit 5
((qt_program_status == 0)) || fail "exit code $qt_program_status, not 0"
log "PASS"
