# The desktop driver for kestrel.exe under Wine on a private Xvfb, without a
# window manager (Wine draws the frames itself). Sourced by desktop.sh,
# which documents the contract.
#
# DESKTOP_SCALE picks the Wine prefix: E2E_BUILD/wineprefix at 1, and
# E2E_BUILD/wineprefix-dpiN with Windows' display setting at N dots per inch
# (96 per unit of scale) otherwise; the prefix tests (prepare_prefix.sh)
# create them before the first scenario. A report box's text comes from
# Wine's own trace of each message box as it opens (the msgbox channel).
# The desktop's opener is Notepad: a file opened is a window "FILE - Notepad".
# The run folder is the prefix's drive K: (wine_map_folder): the program is
# K:\program\kestrel.exe, started in K:\elsewhere, wherever the checkout is.
#
# The desktop wine32 is the same for the 32-bit kestrel.exe, run by the
# 32-bit Wine in the same prefixes.
#
# Environment (set by CTest):
#   KESTREL_EXE   the kestrel.exe under test

source "$E2E_SUPPORT/xvfb.sh"
source "$E2E_SUPPORT/wine.sh"

if [[ $E2E_DESKTOP == wine32 ]]; then wine_program_loader=$WINE32; else wine_program_loader=$WINE; fi
xvfb_pid=""
guard_pid=""
wine_window=""
wine_open_box=""
# Notepad takes a while to open; a second one would come as late.
OPEN_SETTLE=3

# The prefix for a scale: wine_prefix_for SCALE.
wine_prefix_for() {
    local dpi
    dpi=$(awk -v s="$1" 'BEGIN { printf "%d", 96 * s + 0.5 }')
    if ((dpi == 96)); then echo "$E2E_BUILD/wineprefix"; else echo "$E2E_BUILD/wineprefix-dpi$dpi"; fi
}

driver_begin() {
    : "${KESTREL_EXE:?}"
    [[ -f $KESTREL_EXE ]] || fail "no program at $KESTREL_EXE"
    # The desktop's own kind of program, so that a 64-bit one given to
    # wine32 (or the other way round) cannot pass for the other.
    local format want=pei-x86-64
    [[ $E2E_DESKTOP == wine32 ]] && want=pei-i386
    format=$(x86_64-w64-mingw32-objdump -f "$KESTREL_EXE" | sed -n 's/.*file format //p')
    [[ $format == "$want" ]] || fail "$KESTREL_EXE is $format, not $want as on the desktop $E2E_DESKTOP"
    cp "$KESTREL_EXE" "$run_dir/program/kestrel.exe"
    # A scenario killed before it could clean up leaves its guard to do it;
    # wait until the guard has finished before starting anything.
    wine_wait_guard "$E2E_BUILD" || fail "an earlier test is still being cleaned up"
    wine_use_prefix "$(wine_prefix_for "$DESKTOP_SCALE")"
    [[ -f $WINEPREFIX/.kestrel-ready ]] || fail "no Wine prefix at $WINEPREFIX (prepare_prefix.sh makes it)"
    wine_map_folder "$run_dir"
    start_xvfb "$run_dir/xvfb.log" 1600x1200x24 || fail "no X server"
    log "Xvfb on $DISPLAY (pid $xvfb_pid), Wine prefix $WINEPREFIX"
    guard_pid=$(wine_start_guard "$E2E_BUILD" "$xvfb_pid")
}

driver_end() {
    [[ -n $guard_pid ]] && kill "$guard_pid" 2>/dev/null
    # The server ends the program and any Notepad before the display goes.
    wine_stop_server
    stop_pids "$program_pid" "$xvfb_pid"
    wine_unmap_folder
}


driver_without_opener() { fail "kestrel.exe always has Notepad"; }

driver_start_program() {
    (cd "$1" && WINEDEBUG=-all,trace+msgbox exec "$wine_program_loader" "$WINE_DRIVE\\program\\kestrel.exe" \
        >"$run_dir/stdout.txt" 2>"$run_dir/stderr.txt") &
    program_pid=$!
    log "kestrel.exe started (pid $program_pid)"
}

# Prints the X window id of the first window whose title matches the
# regular expression $1; waits up to $2 seconds, and no longer than the
# program runs.
wine_wait_window_named() {
    local pattern=$1 timeout=$2 deadline=$((SECONDS + $2)) id
    while ((SECONDS < deadline)); do
        id=$(xdotool search --name "$pattern" 2>/dev/null | head -n1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        running || fail "kestrel.exe ended before a window titled like $pattern appeared"
        sleep 0.2
    done
    fail "no window titled like $pattern within $timeout s"
}

# Sets WIN_X WIN_Y WIN_WIDTH WIN_HEIGHT for X window $1 (root coordinates).
wine_window_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    WIN_X=$X WIN_Y=$Y WIN_WIDTH=$WIDTH WIN_HEIGHT=$HEIGHT
}

# Screenshot of a root-window rectangle: wine_shot X Y W H FILE (.ppm or .png).
wine_shot() {
    import -window root -crop "$3x$4+$1+$2" +repage -depth 8 "${5##*.}:$5"
}

# Waits until the client area, found inside the frame from the window's
# outer size, is the cream surface at the client's size. Sets CLIENT_X
# CLIENT_Y (root coordinates).
driver_wait_window() {
    local timeout=$1 deadline=$((SECONDS + $1)) shot="$run_dir/window.ppm" cx cy
    wine_window=$(wine_wait_window_named "$TITLE_PATTERN" "$timeout")
    while ((SECONDS < deadline)); do
        wine_window_geometry "$wine_window"
        if ((WIN_WIDTH >= CLIENT_WIDTH && WIN_HEIGHT >= CLIENT_HEIGHT)); then
            wine_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$WIN_HEIGHT" "$shot"
            if pixels cream-client "$shot" "$CLIENT_WIDTH" "$CLIENT_HEIGHT" >"$run_dir/client.txt" 2>"$run_dir/pixels.log"; then
                read -r cx cy <"$run_dir/client.txt"
                CLIENT_X=$((WIN_X + cx)) CLIENT_Y=$((WIN_Y + cy))
                log "window at ($WIN_X, $WIN_Y), ${WIN_WIDTH}x$WIN_HEIGHT; client at ($CLIENT_X, $CLIENT_Y)"
                return 0
            fi
        fi
        running || fail "kestrel.exe ended before showing its picture"
        sleep 0.25
    done
    cat "$run_dir/pixels.log" >&2 || true
    fail "the window (${WIN_WIDTH}x$WIN_HEIGHT) does not show the cream ${CLIENT_WIDTH}x$CLIENT_HEIGHT surface within $timeout s"
}

driver_window_title() { xdotool getwindowname "$wine_window"; }
driver_window_icons() { return 2; }

driver_client_shot() { wine_shot "$CLIENT_X" "$CLIENT_Y" "$CLIENT_WIDTH" "$CLIENT_HEIGHT" "$1"; }

# The menu bar is the band of rows just above the client area, as tall as a
# one-line bar under Wine's default font at 96 dots per inch.
driver_menu_place() {
    local shot="$run_dir/menu.ppm" band=19 places line
    wine_clear_notepads
    wine_window_geometry "$wine_window"
    wine_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$WIN_HEIGHT" "$shot"
    places=$("$PYTHON" "$E2E_DIR/menu_items.py" "$shot" $((CLIENT_X - WIN_X)) $((CLIENT_Y - WIN_Y - band)) "$CLIENT_WIDTH" "$band") ||
        fail "no menu bar above the client area"
    case $1 in
    "Edit setup file") line=1 ;;
    Help) line=2 ;;
    *) fail "no menu item \"$1\"" ;;
    esac
    awk -v n="$line" -v left="$WIN_X" -v top="$WIN_Y" 'NR == n { print $1 + left, $2 + top }' <<<"$places"
}

# Notepad opens over the window (no window manager places it, and Wine
# keeps it above): before the mouse goes to the menu again, each Notepad
# open is noted in $run_dir/notepads.txt by its title and ended.
wine_clear_notepads() {
    local titles
    titles=$(wine_notepad_titles)
    [[ -n $titles ]] || return 0
    echo "$titles" >>"$run_dir/notepads.txt"
    wait_until 15 "Notepad to end" wine_end_notepads || fail "Notepad still open"
}
# One taskkill may end only one of several Notepads (Wine 10's does), so
# each look asks again until none is left.
wine_end_notepads() {
    "$WINE" taskkill /f /im notepad.exe >/dev/null 2>&1 || true
    wine_no_notepad
}
wine_notepad_titles() {
    local id
    for id in $(xdotool search --name ' - Notepad$' 2>/dev/null || true); do
        xdotool getwindowname "$id" 2>/dev/null || true
    done
}
wine_no_notepad() { [[ -z $(wine_notepad_titles) ]]; }

# Press and release 10 ms apart, in one call: quicker than the menu is polled.
driver_click() {
    wine_clear_notepads
    xdotool mousemove "$1" "$2" mousedown 1 sleep 0.01 mouseup 1
}
driver_press() {
    wine_clear_notepads
    xdotool mousemove "$1" "$2" mousedown 1
}
driver_release() { xdotool mouseup 1; }

# The window gets the keyboard back from a box that had it.
driver_keys() {
    local key
    driver_box_visible || xdotool windowfocus "$wine_window" 2>/dev/null || true
    for key in "$@"; do
        xdotool key "$key"
    done
}

# Wine draws the caption itself: the close box is the right-most caption
# button, inside the frame border.
driver_close_request() {
    local border
    wine_window_geometry "$wine_window"
    border=$((CLIENT_X - WIN_X))
    xdotool mousemove $((WIN_X + WIN_WIDTH - border - 9)) $((WIN_Y + border + 8)) click 1
}
driver_close_request_box() { fail "a Wine message box with Yes and No has no close button"; }

wine_box() { xdotool search --name '^Unhandled Error #' 2>/dev/null | head -n1 || true; }
driver_box_visible() { [[ -n $(wine_box) ]]; }
driver_box_title() { xdotool getwindowname "$(wine_box)"; }

driver_report_file() { return 2; }
driver_box_count() { grep -ac 'MSGBOX_OnInit' "$run_dir/stderr.txt" || true; }

# The trace of the N-th box to open ends with its text as L"...", line feeds
# as \n; prints it with blanks for them.
wine_box_text() {
    local line
    line=$(grep -a 'MSGBOX_OnInit' "$run_dir/stderr.txt" | sed -n "$1p" || true)
    [[ -n $line ]] || return 1
    sed -E -e 's/.*MSGBOX_OnInit L"(.*)"\r?$/\1/' -e 's/\\n/ /g' <<<"$line"
}

driver_wait_box() {
    local n=$1 number=$2 text=$3 got
    wait_until 60 "report box $n" wine_box_text "$n" >/dev/null || fail "no report box number $n within 60 s"
    got=$(wine_box_text "$n")
    [[ $got == "$text" ]] || fail "box $n: text \"$got\", expected \"$text\""
    wine_open_box=$(wine_wait_window_named "^Unhandled Error #$number\$" 30)
    log "box $n: #$number \"$got\""
}

# Y answers Yes, N answers No. A box opens a moment before it takes keys:
# the key goes again until the box closes.
driver_answer_box() {
    local key attempt
    case $1 in
    yes) key=y ;;
    no) key=n ;;
    esac
    for attempt in 1 2 3 4 5; do
        sleep 0.5
        # A real key press through the X server: a key sent to one window
        # with XSendEvent loses its release when the box closes on the
        # press, and Wine then answers every later box by itself.
        xdotool windowfocus "$wine_open_box" 2>/dev/null || true
        xdotool key "$key" 2>/dev/null || true
        wait_until 3 "the box to close" wine_gone "$wine_open_box" 2>/dev/null && return 0
    done
    fail "the box did not close after \"$key\""
}
wine_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }

# The Notepad windows of FILE open now, and those ended before.
driver_opened_count() {
    local title="$1 - Notepad" open closed=0
    open=$(wine_notepad_titles | grep -c -x -F "$title" || true)
    [[ -f $run_dir/notepads.txt ]] && closed=$(grep -c -x -F "$title" "$run_dir/notepads.txt" || true)
    echo $((open + closed))
}
