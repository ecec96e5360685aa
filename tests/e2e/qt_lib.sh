# Shared by the end-to-end tests of the Linux desktop program `kestrel` (Qt)
# on a private Xvfb, without a window manager unless a test starts one
# (qt_start_window_manager: openbox).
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
readonly QT_TITLE="Kestrel V0.03 US Edition 13/07/15"
readonly QT_TITLE_PATTERN='^Kestrel V0\.03 US Edition 13/07/15$'
# The helpers need the standard library only: the system's interpreter
# starts fastest (a version manager's shim can take a second a call).
if [[ -x /usr/bin/python3 ]]; then QT_PYTHON=/usr/bin/python3; else QT_PYTHON=python3; fi
readonly QT_PYTHON

qt_xvfb_pid=""
qt_wm_pid=""
qt_helper_pids=()
qt_program_pid=""
qt_program_status=""
qt_run_dir=""
QT_PATH=""

source "$QT_E2E_DIR/../support/processes.sh"
xdpyinfo_quiet() { xdpyinfo >/dev/null 2>&1; }

log() { echo "[$(date +%T.%N | cut -c1-12)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

qt_cleanup() {
    local status=$?
    set +e
    if [[ -n $qt_program_pid ]]; then
        kill "$qt_program_pid" 2>/dev/null
        wait "$qt_program_pid" 2>/dev/null
    fi
    local pid
    for pid in "${qt_helper_pids[@]}" $qt_wm_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [[ -n $qt_xvfb_pid ]]; then
        kill "$qt_xvfb_pid" 2>/dev/null
        wait "$qt_xvfb_pid" 2>/dev/null
    fi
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

    # Xvfb picks a free display number itself and writes it to the pipe.
    # -noreset: by default Xvfb resets when its last client leaves (here the
    # xdpyinfo below). A server of the same number that was ending as this
    # one started can have removed this one's socket file in
    # /tmp/.X11-unix (the clients still get in through the abstract socket);
    # a reset then makes the socket anew, and the next client to connect,
    # the program, is accepted but never answered.
    local fifo="$qt_run_dir/displayfd" number=""
    mkfifo "$fifo"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>"$qt_run_dir/xvfb.log" &
    qt_xvfb_pid=$!
    read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
    export DISPLAY=":$number"
    wait_until 5 "an X client to get through to $DISPLAY" xdpyinfo_quiet ||
        fail "Xvfb on $DISPLAY does not answer"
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

# Gives window $1 the keyboard: the pointer rests in it and it has the focus.
qt_focus() {
    qt_window_geometry "$1"
    xdotool mousemove $((WIN_X + WIN_WIDTH / 2)) $((WIN_Y + WIN_HEIGHT / 2))
    xdotool windowfocus "$1" 2>/dev/null || true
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

# Waits up to $2 seconds until the client area (at CLIENT_X, CLIENT_Y)
# shows the picture $1 (a 640x480 PNG) pixel for pixel.
qt_wait_client_shows() {
    local expected=$1 timeout=$2 deadline=$((SECONDS + $2)) client="$qt_run_dir/client.png" differing
    while :; do
        qt_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$qt_run_dir/client.ppm"
        convert "ppm:$qt_run_dir/client.ppm" "png:$client"
        differing=$(compare -metric AE "$expected" "$client" "$qt_run_dir/diff.png" 2>&1 >/dev/null || true)
        [[ $differing == 0 ]] && return 0
        ((SECONDS < deadline)) || fail "$differing pixels differ from $expected within $timeout s (see $client, $qt_run_dir/diff.png)"
        qt_running || fail "kestrel ended by itself"
        sleep 0.3
    done
}

# ---------------------------------------------------------------- window manager
# Starts openbox, Debian's defaults, on the test's display and waits until
# it manages the screen. Its configuration folder is private to the run.
qt_start_window_manager() {
    mkdir -p "$qt_run_dir/config"
    XDG_CONFIG_HOME="$qt_run_dir/config" openbox --sm-disable >"$qt_run_dir/openbox.log" 2>&1 &
    qt_wm_pid=$!
    local deadline=$((SECONDS + 20))
    until [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true) == *"window id"* ]]; do
        ((SECONDS < deadline)) || fail "openbox did not take the screen within 20 s"
        kill -0 "$qt_wm_pid" 2>/dev/null || fail "openbox ended: $(cat "$qt_run_dir/openbox.log")"
        sleep 0.1
    done
    log "openbox manages $DISPLAY (pid $qt_wm_pid)"
}

# Starts a helper program (a window to compare with) in the background;
# it is ended with the test: qt_start_helper OUT PROGRAM ARGS...
qt_start_helper() {
    local out=$1
    shift
    "$@" >"$out" 2>&1 &
    qt_helper_pids+=("$!")
}

# Sets FRAME_LEFT FRAME_RIGHT FRAME_TOP FRAME_BOTTOM: the widths of the
# window manager's frame around X window $1 (0 when it has none).
qt_frame_extents() {
    local line values
    line=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null || true)
    FRAME_LEFT=0 FRAME_RIGHT=0 FRAME_TOP=0 FRAME_BOTTOM=0
    if [[ $line == *=* ]]; then
        values=${line#*= }
        IFS=', ' read -r FRAME_LEFT FRAME_RIGHT FRAME_TOP FRAME_BOTTOM <<<"$values"
    fi
}

# Shoots the title bar of window $1's frame (the frame's width, the top
# extent's height) into the PPM file $2.
qt_shot_title_bar() {
    qt_window_geometry "$1"
    qt_frame_extents "$1"
    ((FRAME_TOP > 0)) || fail "window $1 has no title bar"
    qt_shot $((WIN_X - FRAME_LEFT)) $((WIN_Y - FRAME_TOP)) $((WIN_WIDTH + FRAME_LEFT + FRAME_RIGHT)) "$FRAME_TOP" "$2"
}

# Waits up to $2 seconds until X window $1 is the active window.
qt_wait_active() {
    local deadline=$((SECONDS + $2))
    until [[ $(xdotool getactivewindow 2>/dev/null || true) == "$1" ]]; do
        ((SECONDS < deadline)) || fail "window $1 did not become the active window within $2 s"
        sleep 0.1
    done
}

# Asks the window manager to close window $1, as its close button does
# (_NET_CLOSE_WINDOW to the root window; the manager sends the window its
# WM_DELETE_WINDOW request when it lets the window be closed).
qt_wm_close() { "$QT_PYTHON" "$QT_E2E_DIR/qt_close_window.py" --wm "$1" || fail "could not ask the window manager to close $1"; }

# The error-report lines the program wrote to standard error so far.
qt_report_lines() { grep -a -E '^(Unhandled|Critical) Error' "$qt_run_dir/stderr.txt" || true; }
