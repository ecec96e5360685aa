# Shared by the release test that starts the installed `kestrel` (Qt) on a
# private Xvfb (the end-to-end scenarios use desktop.sh and its drivers).
#
# A test script sources this file and calls qt_begin first. Everything it
# starts (Xvfb, the window manager, the program, helper windows) is recorded
# and ended again on exit, by process id, also when the test fails; nothing
# else is touched.
#
# The run folder holds program/ (a copy of kestrel with the fixture files,
# so that its own folder is the one it reads from), elsewhere/ (the
# directory the program is started from), bin/ with a stub xdg-open that
# records each call as a line "DIRECTORY|ARGUMENTS" in opened.txt, and the
# program's standard output and error. The stub's folder comes first on
# the program's PATH unless QT_PATH is set before qt_start_program.
#
# Environment (set by CTest):
#   KESTREL_QT_EXE  the kestrel program under test
#   E2E_BUILD       a build folder: each run's folder goes under
#                   E2E_BUILD/e2e-runs/ (kept when the test fails)
#   KESTREL_QT_EMULATOR  (optional) the command, words split at spaces, that
#                   runs a kestrel of another processor (qemu-aarch64-static
#                   -L / for the Pi builds); the
#                   helpers and kestrel-render stay the machine's own
set -euo pipefail

readonly QT_E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$QT_E2E_DIR/../support/processes.sh"
source "$QT_E2E_DIR/../support/xvfb.sh"
readonly QT_TITLE="Kestrel V0.03 US Edition 13/07/15"
readonly QT_TITLE_PATTERN='^Kestrel V0\.03 US Edition 13/07/15$'
# The helpers need the standard library only: the system's interpreter
# starts fastest (a version manager's shim can take a second a call).
if [[ -x /usr/bin/python3 ]]; then QT_PYTHON=/usr/bin/python3; else QT_PYTHON=python3; fi
readonly QT_PYTHON

qt_xvfb_pid=""
qt_program_pid=""
qt_program_status=""
qt_run_dir=""
QT_PATH=""

log() { echo "[$(date +%T.%N | cut -c1-12)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

qt_cleanup() {
    local status=$?
    set +e
    stop_pids "$qt_program_pid" "$qt_xvfb_pid"
    if ((status == 0)) && [[ -n $qt_run_dir ]]; then
        rm -rf "$qt_run_dir"
    elif [[ -n $qt_run_dir ]]; then
        log "kept $qt_run_dir (screenshots, stdout.txt, stderr.txt)"
        [[ -s $qt_run_dir/stderr.txt ]] && sed 's/^/  stderr: /' "$qt_run_dir/stderr.txt" >&2
    fi
    exit "$status"
}

# Starts Xvfb on a free display and prepares a fresh run folder.
qt_begin() {
    : "${KESTREL_QT_EXE:?}" "${E2E_BUILD:?}"
    [[ -x $KESTREL_QT_EXE ]] || fail "no program at $KESTREL_QT_EXE"
    trap qt_cleanup EXIT
    trap 'exit 130' INT TERM

    mkdir -p "$E2E_BUILD/e2e-runs"
    qt_run_dir=$(mktemp -d "$E2E_BUILD/e2e-runs/$(basename "$0" .sh).XXXXXX")
    mkdir -p "$qt_run_dir/program" "$qt_run_dir/elsewhere" "$qt_run_dir/bin" "$qt_run_dir/xdg"
    chmod 700 "$qt_run_dir/xdg"
    cp "$KESTREL_QT_EXE" "$qt_run_dir/program/kestrel"
    cp "$QT_E2E_DIR"/fixtures/* "$qt_run_dir/program/"
    cat >"$qt_run_dir/bin/xdg-open" <<STUB
#!/bin/sh
echo "\$PWD|\$*" >>"$qt_run_dir/opened.txt"
STUB
    chmod +x "$qt_run_dir/bin/xdg-open"
    : >"$qt_run_dir/opened.txt"

    start_xvfb "$qt_run_dir/xvfb.log" || fail "no X server"
    qt_xvfb_pid=$xvfb_pid
    # Qt's own per-user folder, private to the run (Qt warns without one).
    export XDG_RUNTIME_DIR="$qt_run_dir/xdg"
    log "Xvfb on $DISPLAY (pid $qt_xvfb_pid)"
}

# Starts the program from another working directory than its own folder.
qt_start_program() {
    local path=${QT_PATH:-$qt_run_dir/bin:$PATH} emulator=()
    [[ -z ${KESTREL_QT_EMULATOR:-} ]] || read -r -a emulator <<<"$KESTREL_QT_EMULATOR"
    (cd "$qt_run_dir/elsewhere" && PATH=$path exec "${emulator[@]}" "$qt_run_dir/program/kestrel" \
        >"$qt_run_dir/stdout.txt" 2>"$qt_run_dir/stderr.txt") &
    qt_program_pid=$!
    log "kestrel started (pid $qt_program_pid)"
}

qt_running() { [[ -n $qt_program_pid ]] && kill -0 "$qt_program_pid" 2>/dev/null; }

# Prints the id of the first shown window whose title matches the regular
# expression $1; waits up to $2 seconds, and no longer than the program runs.
qt_wait_window_named() {
    local pattern=$1 timeout=${2:-20} deadline=$((SECONDS + ${2:-20})) id
    while ((SECONDS < deadline)); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        qt_running || fail "kestrel ended before a window titled like $pattern appeared"
        sleep 0.1
    done
    fail "no window titled like $pattern within $timeout s"
}

# Prints the id of the program's window.
qt_wait_window() { qt_wait_window_named "$QT_TITLE_PATTERN" "${1:-20}"; }

# Sets WIN_X WIN_Y WIN_WIDTH WIN_HEIGHT for X window $1 (root coordinates).
# Read with xwininfo: under a window manager that puts the window into a
# frame, xdotool counts the window's place in its frame twice.
qt_window_geometry() {
    local info
    info=$(xwininfo -id "$1") || fail "no window $1"
    [[ $info =~ Absolute\ upper-left\ X:\ +(-?[0-9]+) ]] && WIN_X=${BASH_REMATCH[1]}
    [[ $info =~ Absolute\ upper-left\ Y:\ +(-?[0-9]+) ]] && WIN_Y=${BASH_REMATCH[1]}
    [[ $info =~ Width:\ +([0-9]+) ]] && WIN_WIDTH=${BASH_REMATCH[1]}
    [[ $info =~ Height:\ +([0-9]+) ]] || fail "xwininfo gave no geometry for $1"
    WIN_HEIGHT=${BASH_REMATCH[1]}
}

# Screenshot of a root-window rectangle into a PPM file: qt_shot X Y W H FILE.
qt_shot() {
    import -window root -crop "$3x$4+$1+$2" +repage -depth 8 "ppm:$5"
}

qt_pixels() { "$QT_PYTHON" "$QT_E2E_DIR/pixels.py" "$@"; }

# Waits until window $1 is 640 wide with a menu bar above a 640x480 client
# area whose whole extent is the cream surface (the program has drawn its
# first picture). Sets CLIENT_X CLIENT_Y (root coordinates) and BAR_HEIGHT.
qt_wait_cream_surface() {
    local id=$1 timeout=${2:-20} deadline=$((SECONDS + ${2:-20})) shot="$qt_run_dir/window.ppm"
    while ((SECONDS < deadline)); do
        qt_window_geometry "$id"
        if ((WIN_WIDTH == 640 && WIN_HEIGHT > 480)); then
            qt_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$WIN_HEIGHT" "$shot"
            # Without a frame the client area is the bottom 640x480 of the window.
            if qt_pixels cream-client "$shot" >"$qt_run_dir/client.txt" 2>"$qt_run_dir/pixels.log"; then
                CLIENT_X=$WIN_X CLIENT_Y=$((WIN_Y + WIN_HEIGHT - 480)) BAR_HEIGHT=$((WIN_HEIGHT - 480))
                return 0
            fi
        fi
        qt_running || fail "kestrel ended before showing its picture"
        sleep 0.2
    done
    cat "$qt_run_dir/pixels.log" >&2 || true
    fail "the window does not show the cream 640x480 surface under a menu bar within $timeout s"
}

# Waits up to $1 seconds for the program to end; sets qt_program_status.
qt_wait_exit() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        if ! qt_running; then
            local status=0
            wait "$qt_program_pid" || status=$?
            qt_program_status=$status
            qt_program_pid=""
            log "kestrel ended with exit code $status"
            return 0
        fi
        sleep 0.05
    done
    fail "kestrel still running after $1 s"
}
