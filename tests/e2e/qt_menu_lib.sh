# Shared by the menu tests of kestrel: finding the menu items on screen,
# pressing on them, and reading what the stub xdg-open recorded. Sourced
# after qt_lib.sh.

# Starts kestrel and waits for the full picture. Sets MENU_WINDOW,
# MENU_EDIT_X, MENU_HELP_X, MENU_Y (root coordinates of the middle of each
# item's label).
qt_menu_start() {
    qt_start_program
    MENU_WINDOW=$(qt_wait_window)
    qt_wait_cream_surface "$MENU_WINDOW"
    local shot="$qt_run_dir/menu.ppm" places x1 y1 x2 y2
    qt_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$WIN_HEIGHT" "$shot"
    places=$("$QT_PYTHON" "$QT_E2E_DIR/qt_menu_items.py" "$shot" "$BAR_HEIGHT") || fail "no menu bar above the client area"
    (($(wc -l <<<"$places") == 2)) || fail "menu bar shows $(wc -l <<<"$places") items, not 2: $places"
    { read -r x1 y1; read -r x2 y2; } <<<"$places"
    MENU_EDIT_X=$((WIN_X + x1)) MENU_HELP_X=$((WIN_X + x2)) MENU_Y=$((WIN_Y + y1))
    log "menu items at ($MENU_EDIT_X, $MENU_Y) and ($MENU_HELP_X, $MENU_Y)"
}

# Presses the mouse button on (x, y), holds it for $3 seconds, releases it.
qt_menu_hold() {
    xdotool mousemove "$1" "$2" mousedown 1
    sleep "$3"
    xdotool mouseup 1
}

# Presses and releases at once, shorter than a poll of the menu.
qt_menu_click() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1; }

qt_opened_count() { wc -l <"$qt_run_dir/opened.txt"; }

# Waits until the stub has recorded $1 calls in all, then a moment more,
# and checks that the last one opened $2 in kestrel's folder and that no
# further call came.
qt_expect_opened() {
    local count=$1 file=$2 deadline=$((SECONDS + 5)) line
    while (($(qt_opened_count) < count)); do
        ((SECONDS < deadline)) || fail "xdg-open was called $(qt_opened_count) times, expected $count (last for $file)"
        sleep 0.1
    done
    # Time for a second call, if a poll fired again for the same press.
    sleep 1
    (($(qt_opened_count) == count)) || fail "xdg-open was called $(qt_opened_count) times, expected $count: $(cat "$qt_run_dir/opened.txt")"
    line=$(tail -n1 "$qt_run_dir/opened.txt")
    [[ $line == "$qt_run_dir/program|$file" ]] || fail "xdg-open call \"$line\", expected \"$qt_run_dir/program|$file\""
    log "xdg-open $file (call $count)"
}
