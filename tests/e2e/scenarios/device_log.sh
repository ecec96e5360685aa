#!/usr/bin/env bash
# device_log.sh nul|pipe: the setup file names as the spot log a device (NUL)
# or a named pipe that is open but never written to (\\.\pipe\kestrel-test,
# held by pipe_holder.exe), whose first read would wait for ever. The open
# refuses it: one report of 64 "Bad file name" at line 239, then 52 at 240
# and 241. Answered Yes, the program still answers Escape: the closing
# prompt appears on row 30 and the next key ends it with exit code 0.
# Windows names only, so on the wine desktop only.
source "$(dirname "$0")/../desktop.sh"
case ${1:-} in
nul) log_path='NUL' ;;
pipe) log_path='\\.\pipe\kestrel-test' ;;
*) fail "usage: device_log.sh nul|pipe" ;;
esac
desktop_begin
program="$run_dir/program"

if [[ $1 == pipe ]]; then
    holder_log="$run_dir/pipe_holder.log"
    cp "${KESTREL_PIPE_HOLDER:?}" "$run_dir/pipe_holder.exe"
    "$WINE" "$WINE_DRIVE\\pipe_holder.exe" "$log_path" >"$holder_log" 2>&1 &
    helper_pids+=("$!")
    wait_until 30 "pipe_holder.exe to create $log_path" grep -q ready "$holder_log" ||
        { cat "$holder_log" >&2; fail "pipe_holder.exe did not create $log_path"; }
fi
printf '%s\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n' "$log_path" >"$program/KestrelUS003.set"

start_program
driver_wait_box 1 64 'Line:239 Bad file name Continue?'
driver_answer_box yes
driver_wait_box 2 52 'Line:240 Bad file name or number Continue?'
driver_answer_box yes
driver_wait_box 3 52 'Line:241 Bad file name or number Continue?'
driver_answer_box yes

driver_wait_window 30
driver_keys Escape
wait_prompt 10
log "Escape brought the closing prompt"
driver_keys space
expect_exit_0 10
(($(driver_box_count) == 3)) || fail "$(driver_box_count) reports opened, expected 3"
log "PASS"
