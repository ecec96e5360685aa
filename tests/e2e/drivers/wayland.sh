# The desktop driver for kestrel on Wayland: a headless sway, its output at
# DESKTOP_SCALE (1 by default; 2 doubles the output's pixels), Qt's Wayland
# plugin. Sourced after desktop.sh, which provides run_dir (with program/,
# the copy of kestrel and its files, bin/ with the stub xdg-open), short_dir
# (with xdg/, the clients' runtime folder), log, fail and the cleanup that
# calls driver_end.
#
# The compositor's files are in short_dir, whatever the checkout's path: its
# configuration, home and runtime folder (with the Wayland and IPC sockets)
# in sway/, and wayvnc's socket vnc.sock; its logs and the screenshots in
# $run_dir/sway/, kept with a failed run.
#
# sway refuses to run as root: run as root, the driver makes a user for the
# run (kwl-PID, removed again by driver_end) and runs sway alone as that
# user, short_dir then that user's (root's home may be closed to it);
# everything else (kestrel, grim, swaymsg, wayvnc) stays the test's own
# user and reaches the compositor by the socket's full path. Run as an
# ordinary user, sway runs as that user.
#
# Places: driver_menu_place prints, and driver_click, driver_press take, the
# output's pixels (at scale 2 twice sway's layout coordinates), the
# coordinates of grim's screenshots and of the RFB client.
#
# Pointer and keys come from wayvnc on a UNIX socket in short_dir,
# through tests/support/rfb_client.py, which holds one session for the
# whole run (started by driver_begin, before kestrel; the driver's calls
# go to it through two FIFOs): wayvnc keeps one virtual pointer and
# keyboard for as long as a session lasts (wayvnc 0.5, Debian 12: as long
# as it runs; 0.9, Debian 13: one pair per session), which Qt binds once.
# A virtual keyboard that lives for one short call, as wtype's or a
# session per call's, loses its keys: Qt binds it too late.
#
# Functions: driver_begin, driver_end, driver_start_program DIR,
# driver_wait_window SECONDS, driver_client_shot OUT.png,
# driver_menu_place NAME, driver_click X Y, driver_press X Y,
# driver_release, driver_keys KEY..., driver_close_request,
# driver_close_request_box, driver_box_visible, driver_stop_display.

_WAYLAND_DRIVER_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$_WAYLAND_DRIVER_DIR/../../support/processes.sh"
readonly WAYLAND_RFB="$_WAYLAND_DRIVER_DIR/../../support/rfb_client.py"
readonly WAYLAND_MENU_ITEMS="$_WAYLAND_DRIVER_DIR/../menu_items.py"
# The main window's title, and the labels of its menu bar left to right.
: "${WINDOW_TITLE:=Kestrel V0.03 US Edition 13/07/15}"
[[ -n ${MENU_LABELS+set} ]] || MENU_LABELS=("Edit setup file" "Help")
# The output's size in sway's layout coordinates, at every scale.
readonly WAYLAND_LAYOUT_WIDTH=1280 WAYLAND_LAYOUT_HEIGHT=1024

wayland_sway_pid=""
wayland_vnc_pid=""
wayland_rfb_pid=""
wayland_rfb_in=""
wayland_rfb_out=""
wayland_user=""
wayland_scale=1
wayland_session=""
wayland_vnc=""
wayland_press_place=""
program_pid=""

# The compositor's clients: the test's own user, the socket by its path.
_wayland_env() {
    env -u DISPLAY XDG_RUNTIME_DIR="$qt_runtime" WAYLAND_DISPLAY="$wayland_display_path" SWAYSOCK="$SWAYSOCK" "$@"
}

driver_begin() {
    wayland_scale=${DESKTOP_SCALE:-1}
    [[ $wayland_scale =~ ^[12]$ ]] || fail "the Wayland driver takes DESKTOP_SCALE 1 or 2, not $wayland_scale"
    local session=$run_dir/sway own=$short_dir/sway
    wayland_session=$session
    wayland_vnc=$short_dir/vnc.sock
    mkdir -p "$session"
    local runtime=$own/runtime as=()
    if (($(id -u) == 0)); then
        wayland_user=kwl-$$
        useradd --no-create-home --home-dir "$own/home" --shell /usr/sbin/nologin --user-group "$wayland_user" ||
            fail "useradd $wayland_user failed"
        # Only sway's user and root get into the short folder.
        chown "$wayland_user:$wayland_user" "$short_dir"
        install -d -m 0700 -o "$wayland_user" -g "$wayland_user" "$own" "$runtime" "$own/home"
        as=(setpriv --reuid="$wayland_user" --regid="$wayland_user" --init-groups --)
    else
        install -d -m 0700 "$own" "$runtime" "$own/home"
    fi
    printf 'output HEADLESS-1 resolution %dx%d scale %d\ndefault_border normal\nxwayland disable\n' \
        $((WAYLAND_LAYOUT_WIDTH * wayland_scale)) $((WAYLAND_LAYOUT_HEIGHT * wayland_scale)) "$wayland_scale" \
        >"$own/config"
    chmod 0644 "$own/config"
    # A copy stays with the logs, for a failed run.
    cp "$own/config" "$session/config"
    "${as[@]}" env -i HOME="$own/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$own/config" >"$session/sway.log" 2>&1 &
    wayland_sway_pid=$!
    _wayland_sockets() {
        kill -0 "$wayland_sway_pid" 2>/dev/null || fail "sway ended: $(tail -n 5 "$session/sway.log")"
        wayland_display_path=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-[0-9]*' -print -quit)
        SWAYSOCK=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*.sock' -print -quit)
        [[ -n $wayland_display_path && -n $SWAYSOCK ]] && _wayland_env swaymsg -t get_version >/dev/null 2>&1
    }
    wait_until 20 "sway's sockets in $runtime" _wayland_sockets || fail "sway did not start"
    export SWAYSOCK

    _wayland_env wayvnc -u "$wayland_vnc" >"$session/wayvnc.log" 2>&1 &
    wayland_vnc_pid=$!
    _wayland_vnc_up() {
        kill -0 "$wayland_vnc_pid" 2>/dev/null || fail "wayvnc ended: $(tail -n 5 "$session/wayvnc.log")"
        [[ -S $wayland_vnc ]] && python3 "$WAYLAND_RFB" "$wayland_vnc" size >"$session/vnc-size.txt" 2>/dev/null
    }
    wait_until 20 "wayvnc on $wayland_vnc" _wayland_vnc_up || fail "wayvnc did not start"
    local expected="$((WAYLAND_LAYOUT_WIDTH * wayland_scale)) $((WAYLAND_LAYOUT_HEIGHT * wayland_scale))"
    [[ $(<"$session/vnc-size.txt") == "$expected" ]] ||
        fail "the output is $(<"$session/vnc-size.txt") pixels, not $expected"
    mkfifo "$session/rfb-requests" "$session/rfb-replies"
    python3 "$WAYLAND_RFB" "$wayland_vnc" hold "$session/rfb-requests" "$session/rfb-replies" \
        2>"$session/rfb.log" &
    wayland_rfb_pid=$!
    # This shell's ends of the FIFOs, opened for reading and writing: no
    # open waits for the other end, and a session that ended leaves a
    # request unanswered rather than this shell blocked.
    exec {wayland_rfb_in}<>"$session/rfb-requests" {wayland_rfb_out}<>"$session/rfb-replies"
    local reply=""
    read -r -t 20 reply <&"$wayland_rfb_out"
    [[ $reply == ok ]] || fail "the RFB session did not start: $(tail -n 5 "$session/rfb.log")"
    log "sway (pid $wayland_sway_pid) at scale $wayland_scale, wayvnc (pid $wayland_vnc_pid), RFB session (pid $wayland_rfb_pid)"
}

# _wayland_rfb COMMAND ARGS...: one command of rfb_client.py's session;
# false, the reason on standard error, when it was refused or not answered.
_wayland_rfb() {
    [[ -n $wayland_rfb_pid ]] || { echo "no RFB session" >&2; return 1; }
    printf '%s\n' "$*" >&"$wayland_rfb_in"
    local reply=""
    read -r -t 20 reply <&"$wayland_rfb_out" || { echo "no answer from the RFB session" >&2; return 1; }
    [[ $reply == ok ]] || { echo "${reply#error }" >&2; return 1; }
}

driver_end() {
    stop_pids "$program_pid" "$wayland_rfb_pid" "$wayland_vnc_pid" "$wayland_sway_pid"
    program_pid="" wayland_rfb_pid="" wayland_vnc_pid="" wayland_sway_pid=""
    [[ -n $wayland_rfb_in ]] && exec {wayland_rfb_in}>&- {wayland_rfb_out}>&-
    wayland_rfb_in="" wayland_rfb_out=""
    if [[ -n $wayland_user ]]; then
        userdel "$wayland_user" 2>/dev/null
        wayland_user=""
    fi
    return 0
}

# sway ends (SIGTERM, as at the end of a session); wayvnc, its client, goes
# with it or is stopped.
driver_stop_display() {
    stop_pids "$wayland_sway_pid"
    log "sway (pid $wayland_sway_pid) ended"
    wayland_sway_pid=""
}

driver_start_program() {
    local dir=$1
    (cd "$dir" && exec env -u DISPLAY XDG_RUNTIME_DIR="$qt_runtime" WAYLAND_DISPLAY="$wayland_display_path" \
        QT_QPA_PLATFORM=wayland PATH="${program_path:-$run_dir/bin:$PATH}" "$run_dir/program/kestrel" \
        >"$run_dir/stdout.txt" 2>"$run_dir/stderr.txt") &
    program_pid=$!
    log "kestrel started on Wayland (pid $program_pid)"
}

# The windows of kestrel, one line each: "CON_ID|X Y W H|FOCUSED|TITLE",
# the rectangle its content's (sway's window_rect within the container's
# rect) in layout coordinates, in stacking order, bottom first.
_wayland_windows() {
    _wayland_env swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
    if node.get("app_id") == "kestrel":
        r, w = node["rect"], node["window_rect"]
        yield "%d|%d %d %d %d|%s|%s" % (node["id"], r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"],
                                          node.get("focused"), node.get("name") or "")
for line in walk(json.load(sys.stdin)):
    print(line)
'
}

# Sets WINDOW_ID and the content's WINDOW_X WINDOW_Y WINDOW_WIDTH
# WINDOW_HEIGHT (layout coordinates) of the main window; false without it.
_wayland_main_window() {
    local line
    line=$(_wayland_windows | awk -F'|' -v title="$WINDOW_TITLE" '$4 == title { print; exit }')
    [[ -n $line ]] || return 1
    IFS='|' read -r WINDOW_ID geometry _ _ <<<"$line"
    read -r WINDOW_X WINDOW_Y WINDOW_WIDTH WINDOW_HEIGHT <<<"$geometry"
}

_wayland_program_running() { [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; }

# The window is up once it is 640 wide, taller than the picture, and the
# 640x480 client area at its bottom shows the whole cream surface: the
# program has drawn its first picture, after attaching the menu bar. The
# window has that size from the first time it is seen, before the bar and
# the picture: a window that grows while mapped can be left at an earlier
# size by sway (docs/debian-releases.md).
driver_wait_window() {
    local shot=$wayland_session/window first=""
    _wayland_window_up() {
        _wayland_program_running || fail "kestrel ended before its window appeared"
        _wayland_main_window || return 1
        [[ -n $first ]] || first="${WINDOW_WIDTH}x$WINDOW_HEIGHT"
        [[ $first == "${WINDOW_WIDTH}x$WINDOW_HEIGHT" ]] ||
            fail "the window changed its size after it was mapped: $first, then ${WINDOW_WIDTH}x$WINDOW_HEIGHT"
        ((WINDOW_WIDTH == 640 && WINDOW_HEIGHT > 480)) || return 1
        _wayland_env grim -g "$WINDOW_X,$WINDOW_Y ${WINDOW_WIDTH}x$WINDOW_HEIGHT" "$shot.png" 2>/dev/null &&
            convert "$shot.png" -depth 8 "ppm:$shot.ppm" &&
            pixels cream-client "$shot.ppm" "$CLIENT_WIDTH" "$CLIENT_HEIGHT" >/dev/null 2>"$wayland_session/pixels.log"
    }
    wait_until "$1" "kestrel's window titled \"$WINDOW_TITLE\", 640 wide, the cream surface under a menu bar" \
        _wayland_window_up || fail "no window of kestrel within $1 s: $(cat "$wayland_session/pixels.log" 2>/dev/null)"
}

driver_client_shot() {
    _wayland_main_window || fail "kestrel's window is gone"
    _wayland_env grim -g "$WINDOW_X,$((WINDOW_Y + WINDOW_HEIGHT - 480)) 640x480" "$1" ||
        fail "grim could not take the client area"
}

driver_menu_place() {
    local name=$1 index=-1 i
    for i in "${!MENU_LABELS[@]}"; do
        [[ ${MENU_LABELS[i]} == "$name" ]] && index=$i
    done
    ((index >= 0)) || fail "no menu item named \"$name\""
    _wayland_main_window || fail "kestrel's window is gone"
    local shot=$wayland_session/menu.png bar=$((WINDOW_HEIGHT - 480)) places
    _wayland_env grim -s 1 -g "$WINDOW_X,$WINDOW_Y ${WINDOW_WIDTH}x$WINDOW_HEIGHT" "$shot" || fail "grim could not take the window"
    convert "$shot" -depth 8 "ppm:${shot%.png}.ppm"
    places=$(python3 "$WAYLAND_MENU_ITEMS" "${shot%.png}.ppm" 0 0 "$WINDOW_WIDTH" "$bar") || fail "no menu bar in $shot"
    (($(wc -l <<<"$places") == ${#MENU_LABELS[@]})) || fail "the menu bar shows $(wc -l <<<"$places") items, not ${#MENU_LABELS[@]}: $places"
    local x y
    read -r x y < <(sed -n "$((index + 1))p" <<<"$places")
    echo $(((WINDOW_X + x) * wayland_scale)) $(((WINDOW_Y + y) * wayland_scale))
}

driver_click() { _wayland_rfb click "$1" "$2" || fail "could not click at $1 $2"; }

driver_press() {
    _wayland_rfb press "$1" "$2" || fail "could not press at $1 $2"
    wayland_press_place="$1 $2"
}

driver_release() {
    [[ -n $wayland_press_place ]] || fail "driver_release without driver_press"
    # shellcheck disable=SC2086  # the two numbers of the place
    _wayland_rfb release $wayland_press_place || fail "could not release the button"
    wayland_press_place=""
}

driver_keys() { _wayland_rfb keys "$@" || fail "could not send the keys $*"; }

driver_close_request() {
    _wayland_main_window || fail "kestrel's window is gone"
    _wayland_env swaymsg "[con_id=$WINDOW_ID] kill" >/dev/null || fail "sway did not take the close request"
}

# The report box: a window of kestrel's other than the main one.
_wayland_box() {
    local line
    line=$(_wayland_windows | awk -F'|' -v title="$WINDOW_TITLE" '$4 != title { print; exit }')
    [[ -n $line ]] || return 1
    BOX_ID=${line%%|*}
}

driver_close_request_box() {
    _wayland_box || fail "no report box to close"
    _wayland_env swaymsg "[con_id=$BOX_ID] kill" >/dev/null || fail "sway did not take the close request"
}

# True when a report box is shown above the main window: it comes after the
# main window in sway's stacking order and has the focus.
driver_box_visible() {
    local lines main_at box_at
    lines=$(_wayland_windows)
    main_at=$(awk -F'|' -v title="$WINDOW_TITLE" '$4 == title { print NR; exit }' <<<"$lines")
    box_at=$(awk -F'|' -v title="$WINDOW_TITLE" '$4 != title && $3 == "True" { print NR; exit }' <<<"$lines")
    [[ -n $main_at && -n $box_at ]] && ((box_at > main_at))
}

driver_window_title() {
    _wayland_main_window || fail "kestrel's window is gone"
    _wayland_windows | awk -F'|' -v id="$WINDOW_ID" '$1 == id { print $4 }'
}
driver_window_icons() { return 2; }
driver_box_title() {
    _wayland_box || return 1
    _wayland_windows | awk -F'|' -v id="$BOX_ID" '$1 == id { print $4 }'
}
