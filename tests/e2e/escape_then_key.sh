#!/usr/bin/env bash
# Escape shows "Press any key to continue" on row 30 and waits; the next key
# ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_begin
mask="$e2e_run_dir/row30-mask.txt"
"${KESTREL_ROW30_MASK:?}" >"$mask" || fail "could not draw the expected row 30"

e2e_start_program
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60

xdotool key Escape
# The prompt appears within a pass (0.1 s) and a presentation (20 ms).
client="$e2e_run_dir/client.ppm"
deadline=$((SECONDS + 10))
until e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$client" &&
    e2e_pixels row30 "$client" "$mask" >"$e2e_run_dir/row30.log" 2>&1; do
    ((SECONDS < deadline)) || { cat "$e2e_run_dir/row30.log" >&2; fail "row 30 does not show the prompt"; }
    kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended before a key was pressed"
    sleep 0.2
done
cat "$e2e_run_dir/row30.log" >&2

# The prompt waits for a key: it is still running a moment later.
sleep 0.5
kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended without a key"

xdotool key space
e2e_wait_exit 10
((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
log "PASS"
