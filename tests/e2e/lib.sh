# Shared by the end-to-end tests of kestrel.exe under Wine on Xvfb.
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
readonly WINE=/usr/lib/wine/wine64
readonly WINESERVER=/usr/lib/wine/wineserver
readonly TITLE="Kestrel V0.03 US Edition 13/07/15"
readonly TITLE_PATTERN='^Kestrel V0\.03 US Edition 13/07/15$'

e2e_xvfb_pid=""
e2e_guard_pid=""
e2e_helper_pids=()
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
    if [[ -n $e2e_program_pid ]] && kill -0 "$e2e_program_pid" 2>/dev/null; then
        kill "$e2e_program_pid" 2>/dev/null
    fi
    local pid
    for pid in "${e2e_helper_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    # -k asks the server to end its processes; -w waits until it is gone,
    # so the next test never meets this one's Wine.
    if [[ -n ${WINEPREFIX:-} ]]; then
        "$WINESERVER" -k 2>/dev/null
        "$WINESERVER" -w 2>/dev/null
    fi
    [[ -n $e2e_program_pid ]] && wait "$e2e_program_pid" 2>/dev/null
    for pid in "${e2e_helper_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    if [[ -n $e2e_xvfb_pid ]]; then
        kill "$e2e_xvfb_pid" 2>/dev/null
        wait "$e2e_xvfb_pid" 2>/dev/null
    fi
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
    mkdir -p "$E2E_BUILD"
    flock -w 60 "$E2E_BUILD/e2e-guard.lock" true || fail "the guard of an earlier test is still busy after 60 s"

    mkdir -p "$E2E_BUILD/e2e-runs"
    e2e_run_dir=$(mktemp -d "$E2E_BUILD/e2e-runs/$(basename "$0" .sh).XXXXXX")
    mkdir -p "$e2e_run_dir/program" "$e2e_run_dir/elsewhere"
    cp "$KESTREL_EXE" "$e2e_run_dir/program/kestrel.exe"
    cp "$E2E_DIR"/fixtures/* "$e2e_run_dir/program/"

    # Xvfb picks a free display number itself and writes it to the pipe
    # (-noreset: see qt_begin in qt_lib.sh).
    local fifo="$e2e_run_dir/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>"$e2e_run_dir/xvfb.log" &
    e2e_xvfb_pid=$!
    local number=""
    read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
    export DISPLAY=":$number"
    log "Xvfb on $DISPLAY (pid $e2e_xvfb_pid)"

    e2e_prepare_prefix
    e2e_start_guard
}

# Starts the guard: a process outside the test's process tree (its parent
# ends at once), so a kill of the tree leaves it running. It holds the guard
# lock while it lives, waits for the test's shell to go, and if the shell
# went without ending it (killed, no trap ran), ends this test's Xvfb and
# the Wine of its prefix, and waits for the Wine server to be gone.
e2e_start_guard() {
    local shell_pid=$$
    e2e_guard_pid=$(
        (
            exec 0</dev/null >/dev/null 2>&1
            exec setsid bash -c '
                exec 9>"$1/e2e-guard.lock"
                flock 9
                while kill -0 "$2" 2>/dev/null; do sleep 0.5; done
                kill "$3" 2>/dev/null
                export WINEPREFIX=$4
                "$5" -k
                "$5" -w
            ' guard "$E2E_BUILD" "$shell_pid" "$e2e_xvfb_pid" "$WINEPREFIX" "$WINESERVER"
        ) &
        echo $!
    )
}

# Makes sure the test's Wine prefix exists, with no crash dialog and no
# window-manager waits, and exports what Wine needs to use it.
e2e_prepare_prefix() {
    : "${E2E_BUILD:?}"
    export WINEPREFIX="$E2E_BUILD/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [[ ! -f $WINEPREFIX/.kestrel-ready ]]; then
        log "creating the Wine prefix $WINEPREFIX"
        "$WINE" wineboot -i >/dev/null 2>&1
        "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
        "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        # A first program in a new prefix still finishes Wine's own set-up;
        # let that happen here rather than inside a test's time limit.
        "$WINE" cmd /c exit >/dev/null 2>&1 || true
        "$WINESERVER" -w
        touch "$WINEPREFIX/.kestrel-ready"
    fi
}

# Starts kestrel.exe from another working directory than its own folder.
e2e_start_program() {
    (cd "$e2e_run_dir/elsewhere" && exec "$WINE" "$e2e_run_dir/program/kestrel.exe" >"$e2e_run_dir/wine.log" 2>&1) &
    e2e_program_pid=$!
    log "kestrel.exe started (pid $e2e_program_pid)"
}

# Starts a Windows helper program under Wine in the background, its output
# in OUT: e2e_start_helper OUT PROGRAM.exe ARGS... It is ended with the test.
e2e_start_helper() {
    local out=$1
    shift
    "$WINE" "$@" >"$out" 2>&1 &
    e2e_helper_pids+=("$!")
    log "$(basename "$1") started (pid $!)"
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

# Waits up to $2 seconds until the client area (at CLIENT_X, CLIENT_Y) shows
# the picture $1 (a 640x480 PNG) pixel for pixel; with $3, an ImageMagick
# geometry WxH+X+Y, only inside that rectangle.
e2e_wait_client_shows() {
    local expected=$1 timeout=$2 deadline=$((SECONDS + $2)) client="$e2e_run_dir/client.png" differing
    local crop=()
    if [[ -n ${3:-} ]]; then
        crop=(-crop "$3" +repage)
        convert "$1" "${crop[@]}" "png:$e2e_run_dir/expected-part.png"
        expected="$e2e_run_dir/expected-part.png"
    fi
    while :; do
        e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$e2e_run_dir/client.ppm"
        convert "ppm:$e2e_run_dir/client.ppm" "${crop[@]}" "png:$client"
        differing=$(compare -metric AE "$expected" "$client" "$e2e_run_dir/diff.png" 2>&1 >/dev/null || true)
        [[ $differing == 0 ]] && return 0
        ((SECONDS < deadline)) || fail "$differing pixels differ from $expected within $timeout s (see $client, $e2e_run_dir/diff.png)"
        kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended by itself"
        sleep 0.5
    done
}

# ---------------------------------------------------------------- error reports
# A report's caption is read from its X window; its text from Wine's own
# trace of each message box as it opens (the msgbox debug channel), which
# e2e_trace_boxes turns on for the program started next.
e2e_trace_boxes() { export WINEDEBUG=-all,trace+msgbox; }

# The number of message boxes that have opened so far.
e2e_box_count() { grep -ac 'MSGBOX_OnInit' "$e2e_run_dir/wine.log" || true; }

# Prints the text of the n-th message box that opened (1-based), with its
# line feeds as \n, waiting up to 60 s for it.
e2e_box_text() {
    local n=$1 deadline=$((SECONDS + 60)) line
    while ((SECONDS < deadline)); do
        line=$(grep -a 'MSGBOX_OnInit' "$e2e_run_dir/wine.log" | sed -n "${n}p" || true)
        if [[ -n $line ]]; then
            # The trace ends with the text as L"...".
            sed -E 's/.*MSGBOX_OnInit L"(.*)"\r?$/\1/' <<<"$line"
            return 0
        fi
        kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended before box $n"
        sleep 0.2
    done
    fail "no message box number $n within 60 s"
}

# Expects the n-th message box to be the report "Unhandled Error #NUMBER"
# with TEXT (line feeds as \n) and answers it with the key ANSWER (y or n):
# e2e_answer_box N NUMBER TEXT ANSWER.
e2e_answer_box() {
    local n=$1 number=$2 text=$3 answer=$4 got id closed=0 attempt deadline
    got=$(e2e_box_text "$n")
    [[ $got == "$text" ]] || fail "box $n: text \"$got\", expected \"$text\""
    id=$(e2e_wait_window_named "^Unhandled Error #$number\$" 30)
    log "box $n: #$number \"$got\""
    # A box opens a moment before it takes keys: press again until it closes.
    for attempt in 1 2 3 4 5; do
        sleep 0.5
        # A real key press through the X server: a key sent to one window
        # with XSendEvent loses its release when the box closes on the
        # press, and Wine then answers every later box by itself.
        xdotool windowfocus "$id" 2>/dev/null || true
        xdotool key "$answer" 2>/dev/null || true
        deadline=$((SECONDS + 3))
        while ((SECONDS < deadline)); do
            if ! xdotool getwindowname "$id" >/dev/null 2>&1; then
                closed=1
                break
            fi
            sleep 0.1
        done
        ((closed)) && break
    done
    ((closed)) || fail "box $n did not close after \"$answer\""
}
