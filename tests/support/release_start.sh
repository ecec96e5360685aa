# What the release start tests check of a program they started from an
# archive as an operator would: source this file after tests/e2e/desktop.sh.
#
# The caller sets expected (the PNG kestrel-render of the same release drew
# for the program's folder) and program_name (for messages), and defines
# boxes, which prints how many message boxes opened; the program is the one
# desktop.sh knows (program_pid).
#
# release_shows_chart       waits up to 30 s for the client area to show
#                           $expected; fails when the program ended or a
#                           box opened.
# release_stays_quiet UP    no box, and the program alive, until 22 s after
#                           UP (two refreshes and a margin); the chart is
#                           still $expected then.
# release_escape_ends       Escape brings the closing prompt on row 30, a
#                           key ends the program with exit code 0, and no
#                           box opened.

# Fails unless the program is running and no box opened.
release_still_alone() {
    running || fail "$program_name ended by itself"
    release_no_box
}
release_no_box() { (($(boxes) == 0)) || fail "a message box opened (see $run_dir/stderr.txt)"; }

release_shows_chart() {
    wait_client_shows "$expected" 30
    release_still_alone
    log "the window shows the chart that kestrel-render draws"
}

release_stays_quiet() {
    local up=$1
    until ((SECONDS - up >= 22)); do
        release_still_alone
        sleep 1
    done
    # One look: a deadline of 0 s.
    wait_client_shows "$expected" 0
    log "no box $((SECONDS - up)) s after the window came up, the chart unchanged"
}

release_escape_ends() {
    driver_keys Escape
    wait_prompt 10
    driver_keys space
    expect_exit_0 10
    release_no_box
}
