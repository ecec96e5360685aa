# What the release start tests check of a program they started from an
# archive as an operator would: source this file after tests/e2e/desktop.sh.
#
# The caller sets program_name (for messages); the program is the one
# desktop.sh knows (program_pid).
#
# release_take_folder DIR   after desktop_begin: the unpacked folder DIR
#                           becomes the program's folder ($program).
# release_linux_render TARBALL
#                           unpacks the Linux archive TARBALL beside the run
#                           and sets render to its kestrel-render.
# release_expected RENDER FOLDER
#                           draws FOLDER with the kestrel-render RENDER into
#                           $expected (the picture the other checks compare
#                           with).
# release_start_window      starts the program and waits for its window;
#                           sets window_up (SECONDS then).
# boxes                     how many message boxes opened: those the driver
#                           counted as they opened, and those shown now.
# release_shows_chart       waits up to 30 s for the client area to show
#                           $expected; fails when the program ended or a
#                           box opened.
# release_stays_quiet UP    no box, and the program alive, until 22 s after
#                           UP (two refreshes and a margin); the chart is
#                           still $expected then.
# release_escape_ends       Escape brings the closing prompt on row 30, a
#                           key ends the program with exit code 0, and no
#                           box opened.

release_take_folder() {
    program=$run_dir/program
    rm -rf "$program"
    mv "$1" "$program"
    rmdir "$(dirname "$1")"
    log "unpacked: $(cd "$program" && ls | tr '\n' ' ')"
}

release_linux_render() {
    mkdir -p "$run_dir/linux"
    tar -xzf "$1" -C "$run_dir/linux"
    render=$(find "$run_dir/linux" -name kestrel-render -type f -print -quit)
    [[ -n $render ]] || fail "$1 holds no kestrel-render"
}

release_expected() {
    expected=$run_dir/expected.png
    "$1" "$2" "$expected" || fail "kestrel-render reports on $2"
}

release_start_window() {
    local started
    start_program
    started=$SECONDS
    driver_wait_window 60
    window_up=$SECONDS
    log "window up after $((window_up - started)) s"
}

boxes() {
    local shown
    shown=$(xdotool search --name '^Unhandled Error' 2>/dev/null | wc -l || true)
    echo $(($(driver_box_count) + shown))
}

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
