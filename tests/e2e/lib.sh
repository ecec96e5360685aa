# Shared by the release tests that start kestrel.exe from an archive under
# Wine on Xvfb (the end-to-end scenarios use desktop.sh and its drivers).
#
# A test script sources this file and calls e2e_begin first. Everything it
# starts (Xvfb, the program, the Wine server of its prefix) is recorded and
# ended again on exit, also when the test fails; nothing else is touched.
# A guard outside the test's process tree does the same when the test is
# killed without a chance to clean up (CTest's time limit sends SIGKILL).
#
# Environment (set by CTest):
#   KESTREL_EXE   the kestrel.exe under test
#   E2E_BUILD     a build folder: the Wine prefix lives in E2E_BUILD/wineprefix
#                 and each run's folder under E2E_BUILD/e2e-runs/
set -euo pipefail

readonly E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$E2E_DIR/../support/processes.sh"
source "$E2E_DIR/../support/xvfb.sh"
source "$E2E_DIR/../support/wine.sh"
readonly TITLE="Kestrel V0.03 US Edition 13/07/15"
readonly TITLE_PATTERN='^Kestrel V0\.03 US Edition 13/07/15$'

e2e_xvfb_pid=""
e2e_guard_pid=""
e2e_program_pid=""
e2e_program_status=""
e2e_run_dir=""

log() { echo "[$(date +%T.%N | cut -c1-12)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

e2e_cleanup() {
    local status=$?
    set +e
    # Cleaning up here: the guard is not needed.
    [[ -n $e2e_guard_pid ]] && kill "$e2e_guard_pid" 2>/dev/null
    # The Wine server ends the program before the display goes.
    wine_stop_server
    stop_pids "$e2e_program_pid" "$e2e_xvfb_pid"
    if ((status == 0)) && [[ -n $e2e_run_dir ]]; then
        rm -rf "$e2e_run_dir"
    elif [[ -n $e2e_run_dir ]]; then
        log "kept $e2e_run_dir (screenshots, wine.log)"
    fi
    exit "$status"
}

# Starts Xvfb on a free display, makes sure the Wine prefix exists, and
# prepares a fresh run folder holding kestrel.exe and the fixture files.
e2e_begin() {
    : "${KESTREL_EXE:?}" "${E2E_BUILD:?}"
    [[ -f $KESTREL_EXE ]] || fail "no program at $KESTREL_EXE"
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM

    # A test killed before it could clean up leaves its guard to do it; wait
    # until the guard has finished before starting anything.
    wine_wait_guard "$E2E_BUILD" || fail "an earlier test is still being cleaned up"

    mkdir -p "$E2E_BUILD/e2e-runs"
    e2e_run_dir=$(mktemp -d "$E2E_BUILD/e2e-runs/$(basename "$0" .sh).XXXXXX")
    mkdir -p "$e2e_run_dir/program" "$e2e_run_dir/elsewhere"
    cp "$KESTREL_EXE" "$e2e_run_dir/program/kestrel.exe"
    cp "$E2E_DIR"/fixtures/* "$e2e_run_dir/program/"

    start_xvfb "$e2e_run_dir/xvfb.log" || fail "no X server"
    e2e_xvfb_pid=$xvfb_pid
    log "Xvfb on $DISPLAY (pid $e2e_xvfb_pid)"

    e2e_prepare_prefix
    e2e_guard_pid=$(wine_start_guard "$E2E_BUILD" "$e2e_xvfb_pid")
}


# Makes sure the test's Wine prefix exists, with no crash dialog and no
# window-manager waits, and exports what Wine needs to use it.
e2e_prepare_prefix() {
    : "${E2E_BUILD:?}"
    wine_use_prefix "$E2E_BUILD/wineprefix"
    if [[ ! -f $WINEPREFIX/.kestrel-ready ]]; then
        log "creating the Wine prefix $WINEPREFIX"
        wine_prepare_prefix
    fi
}

# Starts kestrel.exe from another working directory than its own folder.
e2e_start_program() {
    (cd "$e2e_run_dir/elsewhere" && exec "$WINE" "$e2e_run_dir/program/kestrel.exe" >"$e2e_run_dir/wine.log" 2>&1) &
    e2e_program_pid=$!
    log "kestrel.exe started (pid $e2e_program_pid)"
}

# Prints the X window id of the first window whose title matches the
# regular expression $1; waits up to $2 seconds, and no longer than the
# program runs.
e2e_wait_window_named() {
    local pattern=$1 timeout=${2:-30} deadline=$((SECONDS + ${2:-30})) id
    while ((SECONDS < deadline)); do
        id=$(xdotool search --name "$pattern" 2>/dev/null | head -n1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended before a window titled like $pattern appeared"
        sleep 0.2
    done
    fail "no window titled like $pattern within $timeout s"
}

# Prints the X window id of the program's window; waits up to $1 seconds.
e2e_wait_window() { e2e_wait_window_named "$TITLE_PATTERN" "${1:-30}"; }

# Sets WIN_X WIN_Y WIN_WIDTH WIN_HEIGHT for X window $1 (root coordinates).
e2e_window_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    WIN_X=$X WIN_Y=$Y WIN_WIDTH=$WIDTH WIN_HEIGHT=$HEIGHT
}

# Screenshot of a root-window rectangle into a PPM file: e2e_shot X Y W H FILE.
e2e_shot() {
    import -window root -crop "$3x$4+$1+$2" +repage -depth 8 "ppm:$5"
}

# Runs the pixel checker: e2e_pixels COMMAND ARGS...
e2e_pixels() { python3 "$E2E_DIR/pixels.py" "$@"; }

# Waits up to $1 seconds for the program to end; sets e2e_program_status.
e2e_wait_exit() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        if ! kill -0 "$e2e_program_pid" 2>/dev/null; then
            local status=0
            wait "$e2e_program_pid" || status=$?
            e2e_program_status=$status
            e2e_program_pid=""
            log "kestrel.exe ended with exit code $status"
            return 0
        fi
        sleep 0.1
    done
    fail "kestrel.exe still running after $1 s"
}

# Waits until the picture in the client area of window $1 is complete:
# the client area, found from the window's outer size, is the cream
# surface at 640x480. Sets CLIENT_X CLIENT_Y (root coordinates).
e2e_wait_cream_surface() {
    local id=$1 timeout=${2:-30} deadline=$((SECONDS + ${2:-30})) shot="$e2e_run_dir/window.ppm"
    while ((SECONDS < deadline)); do
        e2e_window_geometry "$id"
        if ((WIN_WIDTH >= 640 && WIN_HEIGHT >= 480)); then
            e2e_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$WIN_HEIGHT" "$shot"
            if e2e_pixels cream-client "$shot" >"$e2e_run_dir/client.txt" 2>"$e2e_run_dir/pixels.log"; then
                local cx cy
                read -r cx cy <"$e2e_run_dir/client.txt"
                CLIENT_X=$((WIN_X + cx)) CLIENT_Y=$((WIN_Y + cy))
                return 0
            fi
        fi
        sleep 0.25
    done
    cat "$e2e_run_dir/pixels.log" >&2 || true
    fail "the window does not show the cream 640x480 surface within $timeout s"
}
