# The desktop driver for kestrel (Qt) on a private Xvfb: bare (x11), or
# with openbox managing the screen (openbox). Sourced by desktop.sh after
# drivers/qt.sh (the program's folder, its opener stub and its reports);
# desktop.sh documents the contract.
#
# DESKTOP_SCALE reaches Qt as a desktop tells it: by QT_SCALE_FACTOR, or,
# with DESKTOP_SCALE_BY=dpi, as `Xft.dpi` (96 per unit of scale) in the X
# resources, set by xrdb as GNOME and KDE do.

source "$E2E_SUPPORT/xvfb.sh"

xvfb_pid=""
wm_pid=""
x11_window=""

driver_begin() {
    # Room for a window at twice the size, with a frame around it.
    start_xvfb "$run_dir/xvfb.log" 1600x1200x24 || fail "no X server"
    log "Xvfb on $DISPLAY (pid $xvfb_pid)"
    if [[ ${DESKTOP_SCALE_BY:-} == dpi ]]; then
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

# The X server ends (SIGTERM, as at the end of a session), and with it the
# window manager's connection.
driver_stop_display() {
    stop_pids "$xvfb_pid"
    log "Xvfb (pid $xvfb_pid) ended"
    xvfb_pid=""
}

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

driver_start_program() {
    qt_program_command
    (cd "$1" && PATH=$program_path exec "${qt_command[@]}" >"$run_dir/stdout.txt" 2>"$run_dir/stderr.txt") &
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
    local shot="$run_dir/menu.ppm" places line
    x11_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$BAR_HEIGHT" "$shot"
    places=$("$PYTHON" "$E2E_DIR/menu_items.py" "$shot" 0 0 "$WIN_WIDTH" "$BAR_HEIGHT") || fail "no menu bar above the client area"
    case $1 in
    "Edit setup file") line=1 ;;
    Help) line=2 ;;
    *) fail "no menu item \"$1\"" ;;
    esac
    awk -v n="$line" -v left="$WIN_X" -v top="$WIN_Y" 'NR == n { print $1 + left, $2 + top }' <<<"$places"
}

# Press and release 10 ms apart, in one call: quicker than the menu is polled.
driver_click() { xdotool mousemove "$1" "$2" mousedown 1 sleep 0.01 mouseup 1; }
driver_press() { xdotool mousemove "$1" "$2" mousedown 1; }
driver_release() { xdotool mouseup 1; }

# The keys go to the open report box if there is one, else to the window
# (the pointer rests in it and it has the focus). Openbox gives a new box
# the keyboard itself, which the test waits for; bare, the test gives it.
driver_keys() {
    local box key
    box=$(x11_box)
    if [[ -n $box && $E2E_DESKTOP == openbox ]]; then
        wait_until 5 "the report box to have the keyboard" x11_active "$box" || fail "the report box is not the active window"
    elif [[ -n $box ]]; then
        xdotool windowfocus "$box" 2>/dev/null || true
    else
        x11_window_geometry "$x11_window"
        xdotool mousemove $((WIN_X + WIN_WIDTH / 2)) $((WIN_Y + WIN_HEIGHT / 2))
        xdotool windowfocus "$x11_window" 2>/dev/null || true
    fi
    for key in "$@"; do
        xdotool key "$key"
    done
}
x11_active() { [[ $(xdotool getactivewindow 2>/dev/null || true) == "$1" ]]; }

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
driver_box_title() { xdotool getwindowname "$(x11_box)"; }
