# Sourced by every end-to-end scenario (scenarios/NAME.sh): the scenario is
# written once and runs on whichever desktop E2E_DESKTOP names, through that
# desktop's driver (drivers/NAME.sh):
#   wine      kestrel.exe under Wine on a private Xvfb (Wine draws its frames)
#   wine32    the same for the 32-bit kestrel.exe
#   x11       kestrel on a private Xvfb without a window manager
#   openbox   x11 with openbox managing the screen
#   wayland   kestrel on Qt's Wayland plugin under a headless sway
# DESKTOP_SCALE (1 unless set: 1.5, 2, ...) is the scale the desktop gives
# the window; the client area is then 640·s × 480·s device pixels.
#
# desktop_begin prepares a fresh run folder and starts the desktop. The run
# folder ($run_dir) holds program/ (the program with the fixture files, so
# its own folder is the one it reads from), elsewhere/ (the working folder
# it is started from), and what the run leaves: stdout.txt, stderr.txt,
# screenshots. It is removed when the scenario passes and kept when it fails.
# What must not depend on the checkout's path goes into $short_dir instead,
# a private folder /tmp/kestrel-XXXXXX (make_short_dir, processes.sh),
# removed when the scenario ends either way: the desktop's sockets (a socket's
# path holds 107 bytes) and what the desktop's own user must read when it is
# not the test's (sway's, run as root). The run folder may then lie anywhere,
# in a folder closed to other users too.
# Everything started is ended on exit by process id (driver_end, then
# stop_pids of the run's own helpers), also on failure; when CTest kills the
# scenario outright, a guard outside its process tree does it (wine, wine32).
#
# The driver contract, each function defined by every driver (the Qt
# desktops share the program's folder, the opener and the reports in
# drivers/qt.sh):
#   driver_begin                 start the desktop (honours DESKTOP_SCALE)
#   driver_end                   stop everything the driver started
#   driver_start_program DIR     start the program with DIR as its working
#                                folder; sets program_pid; its output goes
#                                to $run_dir/stdout.txt and stderr.txt
#   driver_wait_window SECONDS   wait until the program's window shows its
#                                whole client area, the cream surface
#   driver_window_title          print the window's title
#   driver_window_icons          print the sizes of the window's icons, one
#                                "WxH" a line; status 2 when the desktop
#                                does not tell
#   driver_client_shot OUT.png   the client area under the menu bar, in
#                                device pixels
#   driver_menu_place NAME       print "X Y" of the menu item NAME
#   driver_click X Y             press and release the mouse button there,
#                                10 ms apart (quicker than a poll of the menu)
#   driver_press X Y             press the button there (and hold it)
#   driver_release               release it
#   driver_keys KEY...           type keys: Escape space Return Pause
#                                ctrl+Break F10 Left Right Alt_L and
#                                letters
#   driver_close_request         what the window's close button sends
#   driver_close_request_box     the same for the open report box
#   driver_box_visible           status 0 while a report box is shown
#   driver_box_title             print the open report box's title
#   driver_wait_box N NUMBER TEXT
#                                wait for the N-th report box of the run
#                                (from 1), "Unhandled Error #NUMBER", and
#                                check its text (lines joined by blanks)
#   driver_answer_box yes|no     answer the open box and wait until it goes
#   driver_box_count             print how many report boxes opened so far
#   driver_report_file N         print the file the N-th report names on
#                                standard error (a failed open's); status 2
#                                when the desktop keeps no report lines
#   driver_opened_count FILE     print how many times the program handed
#                                FILE (in its folder) to the desktop's opener
#   driver_without_opener        the program started next finds no opener
#   driver_stop_display          end the display under the program, as a
#                                logout or a crash of the display server
#                                does (the Qt desktops)
set -euo pipefail

readonly E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly E2E_SUPPORT=$(cd "$E2E_DIR/../support" && pwd)
readonly TITLE="Kestrel V0.03 US Edition 13/07/15"
readonly TITLE_PATTERN='^Kestrel V0\.03 US Edition 13/07/15$'
# The helpers need the standard library only: the system's interpreter
# starts fastest (a version manager's shim can take a second a call).
if [[ -x /usr/bin/python3 ]]; then PYTHON=/usr/bin/python3; else PYTHON=python3; fi
readonly PYTHON

source "$E2E_SUPPORT/processes.sh"

: "${E2E_DESKTOP:?E2E_DESKTOP names the desktop: wine, wine32, x11, openbox or wayland}"
DESKTOP_SCALE=${DESKTOP_SCALE:-1}
case $E2E_DESKTOP in
wine | wine32) source "$E2E_DIR/drivers/wine.sh" ;;
x11 | openbox)
    source "$E2E_DIR/drivers/qt.sh"
    source "$E2E_DIR/drivers/x11.sh"
    ;;
wayland)
    source "$E2E_DIR/drivers/qt.sh"
    source "$E2E_DIR/drivers/wayland.sh"
    ;;
*)
    echo "unknown desktop \"$E2E_DESKTOP\"" >&2
    exit 1
    ;;
esac

run_dir=""
short_dir=""
program_pid=""
program_status=""
helper_pids=()

desktop_cleanup() {
    local status=$?
    set +e
    driver_end
    end_run "$status" "$run_dir" "$program_pid" "${helper_pids[@]}"
    if [[ -n $short_dir ]]; then
        rm -rf "$short_dir"
        ((status == 0)) || log "the run's sockets were in $short_dir (removed)"
    fi
    # The kept folder holds the screenshots, stdout.txt and stderr.txt.
    if ((status != 0)) && [[ -s $run_dir/stderr.txt ]]; then
        head -n 40 "$run_dir/stderr.txt" | sed 's/^/  stderr: /' >&2
    fi
    exit "$status"
}

# The client area's size in device pixels at DESKTOP_SCALE: 640·s × 480·s,
# rounded. Sets CLIENT_WIDTH CLIENT_HEIGHT.
desktop_client_size() {
    read -r CLIENT_WIDTH CLIENT_HEIGHT < <(awk -v s="$DESKTOP_SCALE" 'BEGIN { printf "%d %d\n", 640 * s + 0.5, 480 * s + 0.5 }')
}

# Prepares the run folder with the program and the fixture files, and
# starts the desktop.
desktop_begin() {
    : "${E2E_BUILD:?}"
    trap desktop_cleanup EXIT
    trap 'exit 130' INT TERM
    desktop_client_size
    mkdir -p "$E2E_BUILD/e2e-runs"
    run_dir=$(mktemp -d "$E2E_BUILD/e2e-runs/$E2E_DESKTOP-$(basename "$0" .sh).XXXXXX")
    short_dir=$(make_short_dir) || fail "could not make a folder in /tmp"
    mkdir -p "$run_dir/program" "$run_dir/elsewhere"
    cp "$E2E_DIR"/fixtures/* "$run_dir/program/"
    [[ $E2E_DESKTOP == wine* ]] || qt_prepare_folder
    driver_begin
}

# Starts the program from another working directory than its own folder.
start_program() { driver_start_program "$run_dir/elsewhere"; }

running() { [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; }

# Waits up to $1 seconds for the program to end; sets program_status.
wait_exit() {
    wait_until "$1" "the program to end" program_ended || fail "the program still runs after $1 s"
    program_status=0
    wait "$program_pid" || program_status=$?
    log "the program ended with exit code $program_status"
    program_pid=""
}
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# Expects the program to end within $1 seconds with exit code 0.
expect_exit_0() {
    wait_exit "$1"
    ((program_status == 0)) || fail "exit code $program_status, not 0"
}

# Lets a crash of the program started next leave a core, so that
# expect_clean_end can look for one: core files up to the hard limit. Where
# the kernel hands cores to a program instead of writing a file
# (core_pattern "|..."), only the exit status tells.
allow_cores() {
    ulimit -c "$(ulimit -H -c)" 2>/dev/null || true
    log "core files up to $(ulimit -c) blocks, core_pattern $(cat /proc/sys/kernel/core_pattern 2>/dev/null || echo '?')"
}

# Expects the program to end within $1 seconds as on a close request: exit
# code 0, not a signal's (128 + n), and no core file in its folders. The
# time from $2 (the `date +%s%N` of the cause) to the end is logged.
expect_clean_end() {
    local since=${2:-} cores
    wait_exit "$1"
    [[ -z $since ]] || log "ended $((($(date +%s%N) - since) / 1000000)) ms after the cause (at most 100 ms of it is this wait's own step)"
    ((program_status < 128)) || fail "ended by signal $((program_status - 128)) (exit status $program_status)"
    ((program_status == 0)) || fail "exit code $program_status, not 0"
    cores=$(find "$run_dir/program" "$run_dir/elsewhere" -maxdepth 1 -name 'core*' -print)
    [[ -z $cores ]] || fail "the program left a core: $cores"
}

# Runs a pixel check of tests/e2e/pixels.py: pixels COMMAND ARGS...
pixels() { "$PYTHON" "$E2E_DIR/pixels.py" "$@"; }

# Waits up to $2 seconds until the client area shows the picture $1 (a
# 640x480 PNG), scaled to the client's size sharply (tests/support/
# sharp_scale.py: exactly at whole scales, within TOLERANCE steps a channel
# where a window pixel blends two picture pixels); with $3, an ImageMagick
# geometry WxH+X+Y in picture pixels, only inside that rectangle.
wait_client_shows() {
    local expected=$1 timeout=$2 crop=${3:-} client="$run_dir/client.png" report="$run_dir/client-check.txt"
    local deadline=$((SECONDS + $2))
    while :; do
        driver_client_shot "$client"
        "$PYTHON" "$E2E_SUPPORT/sharp_scale.py" "$client" "$expected" 2 $crop >"$report" 2>&1 && return 0
        ((SECONDS < deadline)) || fail "the client area does not show $expected within $timeout s: $(cat "$report") (see $client)"
        running || fail "the program ended by itself"
        sleep 0.3
    done
}

# Waits up to $1 seconds until row 30 of the client area shows the closing
# prompt "Press any key to continue" pixel for pixel.
wait_prompt() {
    local deadline=$((SECONDS + $1))
    until prompt_shown; do
        ((SECONDS < deadline)) || { cat "$run_dir/row30.log" >&2; fail "row 30 does not show the prompt within $1 s"; }
        running || fail "the program ended before a key was pressed"
        sleep 0.1
    done
}

# Status 0 when row 30 shows the closing prompt now.
prompt_shown() {
    [[ -f $run_dir/row30-mask.txt ]] || "${KESTREL_ROW30_MASK:?}" >"$run_dir/row30-mask.txt" || fail "could not draw the expected row 30"
    driver_client_shot "$run_dir/prompt.png"
    convert "$run_dir/prompt.png" -depth 8 "ppm:$run_dir/prompt.ppm"
    pixels row30 "$run_dir/prompt.ppm" "$run_dir/row30-mask.txt" >"$run_dir/row30.log" 2>&1
}

# Copies the worked example (three spots, one of them watched) into the
# program's folder and draws what kestrel-render makes of it into $1.
worked_example() {
    cp "$E2E_DIR"/../render/fixtures/worked_example/* "$run_dir/program/"
    "${KESTREL_RENDER:?}" "$run_dir/program" "$1" || fail "kestrel-render failed on the folder"
}

# Waits up to $3 seconds until the program handed FILE $1 to the opener $2
# times in all, then a moment more, and checks that no further call came.
expect_opened() {
    local file=$1 count=$2 timeout=$3 got
    wait_until "$timeout" "$file to be opened $count times" opened_at_least "$file" "$count" ||
        fail "$file opened $(driver_opened_count "$file") times, expected $count"
    # Time for a second opening, if a poll fired again for the same press.
    sleep "${OPEN_SETTLE:-1}"
    got=$(driver_opened_count "$file")
    ((got == count)) || fail "$file opened $got times, expected $count"
    log "$file opened (time $count)"
}
opened_at_least() { (($(driver_opened_count "$1") >= $2)); }

# Sets MENU_X MENU_Y to the place of the menu item $1 on the screen.
menu_place() {
    local place
    place=$(driver_menu_place "$1")
    read -r MENU_X MENU_Y <<<"$place"
    [[ -n $MENU_Y ]] || fail "no place for the menu item \"$1\""
}
