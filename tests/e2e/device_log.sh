#!/usr/bin/env bash
# device_log.sh nul|pipe: the setup file names as the spot log a device (NUL)
# or a named pipe that is open but never written to (\\.\pipe\kestrel-test,
# held by pipe_holder.exe), whose first read would wait for ever. The open
# refuses it: one report of 64 "Bad file name" at line 239, then 52 at 240
# and 241. Answered Yes, the program still answers Escape: the closing
# prompt appears on row 30 and the next key ends it with exit code 0.
source "$(dirname "$0")/lib.sh"
case ${1:-} in
nul) log_path='NUL' ;;
pipe) log_path='\\.\pipe\kestrel-test' ;;
*) fail "usage: device_log.sh nul|pipe" ;;
esac
e2e_begin
program="$e2e_run_dir/program"
mask="$e2e_run_dir/row30-mask.txt"
"${KESTREL_ROW30_MASK:?}" >"$mask" || fail "could not draw the expected row 30"

if [[ $1 == pipe ]]; then
    holder_log="$e2e_run_dir/pipe_holder.log"
    e2e_start_helper "$holder_log" "${KESTREL_PIPE_HOLDER:?}" "$log_path"
    deadline=$((SECONDS + 30))
    until grep -q ready "$holder_log" 2>/dev/null; do
        ((SECONDS < deadline)) || { cat "$holder_log" >&2; fail "pipe_holder.exe did not create $log_path"; }
        sleep 0.2
    done
fi
printf '%s\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n' "$log_path" >"$program/KestrelUS003.set"

e2e_trace_boxes
e2e_start_program
id=$(e2e_wait_window 60)
e2e_answer_box 1 64 'Line:239\nBad file name\nContinue?' y
e2e_answer_box 2 52 'Line:240\nBad file name or number\nContinue?' y
e2e_answer_box 3 52 'Line:241\nBad file name or number\nContinue?' y

e2e_wait_cream_surface "$id" 30
# The boxes had the keyboard; give it back to the program's window.
xdotool windowfocus "$id" 2>/dev/null || true
xdotool key Escape
client="$e2e_run_dir/client.ppm"
deadline=$((SECONDS + 10))
until e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$client" &&
    e2e_pixels row30 "$client" "$mask" >"$e2e_run_dir/row30.log" 2>&1; do
    ((SECONDS < deadline)) || { cat "$e2e_run_dir/row30.log" >&2; fail "row 30 does not show the prompt after Escape"; }
    kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended before a key was pressed"
    sleep 0.2
done
log "Escape brought the closing prompt"
xdotool key space
e2e_wait_exit 10
((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
boxes=$(e2e_box_count)
((boxes == 3)) || fail "$boxes reports opened, expected 3"
log "PASS"
