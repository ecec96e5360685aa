# The desktop driver for kestrel (Qt) on a private Xvfb: bare (x11), or
# with openbox managing the screen (openbox). Sourced by desktop.sh, which
# documents the contract.
#
# DESKTOP_SCALE reaches Qt as a desktop tells it: by QT_SCALE_FACTOR, or,
# with DESKTOP_SCALE_BY=dpi, as `Xft.dpi` (96 per unit of scale) in the X
# resources, set by xrdb as GNOME and KDE do.
#
# The program's folder gets bin/xdg-open, a stub that records each call as
# a line "DIRECTORY|ARGUMENTS" in $run_dir/opened.txt; its folder comes
# first on the program's PATH.
#
# Environment (set by CTest):
#   KESTREL_QT_EXE       the kestrel program under test
#   KESTREL_QT_EMULATOR  (optional) the command, words split at spaces, that
#                        runs a kestrel of another processor (qemu-aarch64-
#                        static -L / for the Pi builds)

source "$E2E_SUPPORT/xvfb.sh"

xvfb_pid=""
wm_pid=""
x11_window=""
x11_path=""

driver_begin() {
    : "${KESTREL_QT_EXE:?}"
    [[ -x $KESTREL_QT_EXE ]] || fail "no program at $KESTREL_QT_EXE"
    cp "$KESTREL_QT_EXE" "$run_dir/program/kestrel"
    mkdir -p "$run_dir/bin" "$run_dir/xdg"
    chmod 700 "$run_dir/xdg"
    cat >"$run_dir/bin/xdg-open" <<STUB
#!/bin/sh
echo "\$PWD|\$*" >>"$run_dir/opened.txt"
STUB
    chmod +x "$run_dir/bin/xdg-open"
    : >"$run_dir/opened.txt"
    x11_path=$run_dir/bin:$PATH

    # Room for a window at twice the size, with a frame around it.
    start_xvfb "$run_dir/xvfb.log" 1600x1200x24 || fail "no X server"
    # Qt's own per-user folder, private to the run (Qt warns without one).
    export XDG_RUNTIME_DIR="$run_dir/xdg"
    log "Xvfb on $DISPLAY (pid $xvfb_pid)"
    if [[ ${DESKTOP_SCALE_BY:-factor} == dpi ]]; then
        local dpi
        dpi=$(awk -v s="$DESKTOP_SCALE" 'BEGIN { printf "%d", 96 * s + 0.5 }')
        echo "Xft.dpi: $dpi" | xrdb -merge - || fail "xrdb could not set Xft.dpi"
        log "Xft.dpi: $dpi"
    elif [[ $DESKTOP_SCALE != 1 ]]; then
        export QT_SCALE_FACTOR=$DESKTOP_SCALE
        log "QT_SCALE_FACTOR=$DESKTOP_SCALE"
    fi
    [[ $E2E_DESKTOP == openbox ]] && x11_start_window_manager
    return 0
}

driver_end() { stop_pids "$program_pid" "$wm_pid" "$xvfb_pid"; }

# Starts openbox, Debian's defaults, and waits until it manages the screen.
# Its configuration folder is private to the run.
x11_start_window_manager() {
    mkdir -p "$run_dir/config"
    XDG_CONFIG_HOME="$run_dir/config" openbox --sm-disable >"$run_dir/openbox.log" 2>&1 &
    wm_pid=$!
    wait_until 20 "openbox to take the screen" x11_managed || fail "openbox did not take the screen: $(cat "$run_dir/openbox.log")"
    log "openbox manages $DISPLAY (pid $wm_pid)"
}
x11_managed() {
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended: $(cat "$run_dir/openbox.log")"
    [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true) == *"window id"* ]]
}

driver_without_opener() {
    mkdir -p "$run_dir/empty-bin"
    x11_path=$run_dir/empty-bin
}

driver_start_program() {
    local emulator=()
    [[ -z ${KESTREL_QT_EMULATOR:-} ]] || read -r -a emulator <<<"$KESTREL_QT_EMULATOR"
    (cd "$1" && PATH=$x11_path exec "${emulator[@]}" "$run_dir/program/kestrel" \
        >"$run_dir/stdout.txt" 2>"$run_dir/stderr.txt") &
    program_pid=$!
    log "kestrel started (pid $program_pid)"
}

# Prints the id of the first shown window whose title matches the regular
# expression $1; waits up to $2 seconds, and no longer than the program runs.
x11_wait_window_named() {
    local pattern=$1 timeout=$2 deadline=$((SECONDS + $2)) id
    while ((SECONDS < deadline)); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        running || fail "kestrel ended before a window titled like $pattern appeared"
        sleep 0.1
    done
    fail "no window titled like $pattern within $timeout s"
}

# Sets WIN_X WIN_Y WIN_WIDTH WIN_HEIGHT for X window $1 (root coordinates).
# Read with xwininfo: under a window manager that puts the window into a
# frame, xdotool counts the window's place in its frame twice.
x11_window_geometry() {
    local info
    info=$(xwininfo -id "$1") || fail "no window $1"
    [[ $info =~ Absolute\ upper-left\ X:\ +(-?[0-9]+) ]] && WIN_X=${BASH_REMATCH[1]}
    [[ $info =~ Absolute\ upper-left\ Y:\ +(-?[0-9]+) ]] && WIN_Y=${BASH_REMATCH[1]}
    [[ $info =~ Width:\ +([0-9]+) ]] && WIN_WIDTH=${BASH_REMATCH[1]}
    [[ $info =~ Height:\ +([0-9]+) ]] || fail "xwininfo gave no geometry for $1"
    WIN_HEIGHT=${BASH_REMATCH[1]}
}

# Screenshot of a root-window rectangle: x11_shot X Y W H FILE (.ppm or .png).
x11_shot() {
    import -window root -crop "$3x$4+$1+$2" +repage -depth 8 "${5##*.}:$5"
}

# Waits until the window is as wide as the client area, with a menu bar
# above a client area whose whole extent is the cream surface (the program
# has drawn its first picture). Sets CLIENT_X CLIENT_Y (root coordinates)
# and BAR_HEIGHT.
driver_wait_window() {
    local timeout=$1 deadline=$((SECONDS + $1)) shot="$run_dir/window.ppm"
    x11_window=$(x11_wait_window_named "$TITLE_PATTERN" "$timeout")
    while ((SECONDS < deadline)); do
        x11_window_geometry "$x11_window"
        if ((WIN_WIDTH == CLIENT_WIDTH && WIN_HEIGHT > CLIENT_HEIGHT)); then
            x11_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$WIN_HEIGHT" "$shot"
            # Without a frame the client area is the bottom of the window.
            if pixels cream-client "$shot" "$CLIENT_WIDTH" "$CLIENT_HEIGHT" >/dev/null 2>"$run_dir/pixels.log"; then
                CLIENT_X=$WIN_X CLIENT_Y=$((WIN_Y + WIN_HEIGHT - CLIENT_HEIGHT)) BAR_HEIGHT=$((WIN_HEIGHT - CLIENT_HEIGHT))
                log "window at ($WIN_X, $WIN_Y), ${WIN_WIDTH}x$WIN_HEIGHT; menu bar $BAR_HEIGHT px"
                return 0
            fi
        fi
        running || fail "kestrel ended before showing its picture"
        sleep 0.2
    done
    cat "$run_dir/pixels.log" >&2 || true
    fail "the window (${WIN_WIDTH}x$WIN_HEIGHT) does not show the cream ${CLIENT_WIDTH}x$CLIENT_HEIGHT surface under a menu bar within $timeout s"
}

driver_window_title() { xdotool getwindowname "$x11_window"; }

# _NET_WM_ICON, which xprop draws as "Icon (W x H):" and the picture.
driver_window_icons() {
    xprop -id "$x11_window" _NET_WM_ICON 2>/dev/null | sed -n -E 's/^.*Icon \(([0-9]+) x ([0-9]+)\):.*$/\1x\2/p'
}

driver_client_shot() { x11_shot "$CLIENT_X" "$CLIENT_Y" "$CLIENT_WIDTH" "$CLIENT_HEIGHT" "$1"; }

driver_menu_place() {
    local shot="$run_dir/menu.ppm" places
    x11_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$BAR_HEIGHT" "$shot"
    places=$("$PYTHON" "$E2E_DIR/menu_items.py" "$shot" 0 0 "$WIN_WIDTH" "$BAR_HEIGHT") || fail "no menu bar above the client area"
    x11_pick_item "$1" "$places" "$WIN_X" "$WIN_Y"
}

# x11_pick_item NAME PLACES LEFT TOP: of the two places (lines "X Y" in a
# shot whose corner is at LEFT, TOP), prints the one of the item NAME.
x11_pick_item() {
    local line
    case $1 in
    "Edit setup file") line=1 ;;
    Help) line=2 ;;
    *) fail "no menu item \"$1\"" ;;
    esac
    awk -v n="$line" -v left="$3" -v top="$4" 'NR == n { print $1 + left, $2 + top }' <<<"$2"
}

driver_click() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1; }
driver_press() { xdotool mousemove "$1" "$2" mousedown 1; }
driver_release() { xdotool mouseup 1; }

# Gives the window the keyboard first: the pointer rests in it and it has
# the focus (a report box, when one is open, keeps it).
driver_keys() {
    if ! driver_box_visible; then
        x11_window_geometry "$x11_window"
        xdotool mousemove $((WIN_X + WIN_WIDTH / 2)) $((WIN_Y + WIN_HEIGHT / 2))
        xdotool windowfocus "$x11_window" 2>/dev/null || true
    fi
    local key
    for key in "$@"; do
        xdotool key "$key"
    done
}

# What a window manager's close button does: under openbox, ask it
# (_NET_CLOSE_WINDOW); bare, send what it would send (WM_DELETE_WINDOW).
x11_close() {
    local how=()
    [[ $E2E_DESKTOP == openbox ]] && how=(--wm)
    "$PYTHON" "$E2E_DIR/close_window.py" "${how[@]}" "$1" || fail "could not send the close request to $1"
}
driver_close_request() { x11_close "$x11_window"; }
driver_close_request_box() { x11_close "$(x11_box)"; }

# The id of the open report box, if any.
x11_box() { xdotool search --onlyvisible --name '^Unhandled Error #' 2>/dev/null | head -n1 || true; }
driver_box_visible() { [[ -n $(x11_box) ]]; }

# The reports the program wrote to standard error so far, one a line.
x11_report_lines() { grep -a -E '^(Unhandled|Critical) Error' "$run_dir/stderr.txt" || true; }

driver_box_count() { x11_report_lines | wc -l; }

# A report is a box titled "Unhandled Error #N" and a line on standard error,
# "Unhandled Error #N: TEXT", that gains " -> Yes" or " -> No" once answered.
driver_wait_box() {
    local n=$1 number=$2 text=$3 box got
    box=$(x11_wait_window_named "^Unhandled Error #$number\$" 30)
    got=$(x11_report_lines | sed -n "${n}p")
    [[ $got == "Unhandled Error #$number: $text" ]] || fail "report $n on standard error: \"$got\", expected \"Unhandled Error #$number: $text\""
    (($(driver_box_count) == n)) || fail "$(driver_box_count) reports on standard error with box $n open"
    x11_open_box=$box x11_open_line=$got x11_open_n=$n
    log "box $n: $got"
}

# Enter answers Yes; N, the No button's mnemonic, answers No.
driver_answer_box() {
    local key answer
    case $1 in
    yes) key=Return answer=Yes ;;
    no) key=n answer=No ;;
    esac
    if [[ $E2E_DESKTOP == openbox ]]; then
        # The window manager gives a new box the keyboard by itself.
        wait_until 5 "box $x11_open_n to have the keyboard" x11_active "$x11_open_box" || fail "box $x11_open_n is not the active window"
    else
        xdotool windowfocus "$x11_open_box" 2>/dev/null || true
    fi
    xdotool key "$key"
    wait_until 5 "box $x11_open_n to close after $key" x11_gone "$x11_open_box" || fail "box $x11_open_n did not close after $key"
    wait_until 5 "the answer on standard error" x11_answered "$x11_open_line -> $answer" ||
        fail "report $x11_open_n on standard error: \"$(x11_report_lines | sed -n "${x11_open_n}p")\", expected \"$x11_open_line -> $answer\""
}
x11_active() { [[ $(xdotool getactivewindow 2>/dev/null || true) == "$1" ]]; }
x11_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }
x11_answered() { [[ $(x11_report_lines | sed -n "${x11_open_n}p") == "$1" ]]; }

driver_opened_count() {
    grep -c -x -F "$run_dir/program|$1" "$run_dir/opened.txt" || true
}
