# What the release start tests check of a program they started from an
# archive as an operator would: source this file after tests/e2e/lib.sh.
#
# The caller sets: expected (the PNG kestrel-render of the same release
# drew for the program's folder), mask (the row-30 mask of the closing
# prompt), program_name (for messages), box_hint (added to the message when
# a box opens), and defines boxes, which prints how many message boxes
# opened; e2e_program_pid is the program's process.
#
# release_shows_chart       waits up to 30 s for the client area to show
#                           $expected; fails when the program ends or a box
#                           opens first.
# release_stays_quiet UP    no box, and the program alive, until 22 s after
#                           UP (two refreshes and a margin); the chart is
#                           still $expected then.
# release_escape_ends       Escape brings the closing prompt on row 30, a
#                           key ends the program with exit code 0.

# Shoots the client area and tells whether it equals $expected; sets differing.
release_same_as_render() {
    client=$e2e_run_dir/client.png
    e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$e2e_run_dir/client.ppm"
    convert "ppm:$e2e_run_dir/client.ppm" "png:$client"
    differing=$(compare -metric AE "$expected" "$client" "$e2e_run_dir/diff.png" 2>&1 >/dev/null || true)
    [[ $differing == 0 ]]
}

# Fails unless the program is running and no box is open.
release_still_alone() {
    kill -0 "$e2e_program_pid" 2>/dev/null || fail "$program_name ended by itself"
    (($(boxes) == 0)) || fail "a message box opened$box_hint"
}

release_shows_chart() {
    local deadline=$((SECONDS + 30))
    until release_same_as_render; do
        ((SECONDS < deadline)) || fail "$differing pixels differ from $expected (see $client, $e2e_run_dir/diff.png)"
        release_still_alone
        sleep 0.5
    done
    log "the window shows the chart that kestrel-render draws"
}

release_stays_quiet() {
    local up=$1
    until ((SECONDS - up >= 22)); do
        release_still_alone
        sleep 1
    done
    release_same_as_render || fail "after later refreshes $differing pixels differ from $expected"
    log "no box $((SECONDS - up)) s after the window came up, the chart unchanged"
}

release_escape_ends() {
    xdotool key Escape
    local deadline=$((SECONDS + 10))
    until e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$e2e_run_dir/client.ppm" &&
        e2e_pixels row30 "$e2e_run_dir/client.ppm" "$mask" >"$e2e_run_dir/row30.log" 2>&1; do
        ((SECONDS < deadline)) || { cat "$e2e_run_dir/row30.log" >&2; fail "Escape did not bring the closing prompt"; }
        sleep 0.2
    done
    xdotool key space
    e2e_wait_exit 10
    ((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
}
