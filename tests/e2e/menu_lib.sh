# Shared by the menu tests: finding the menu items on screen, holding the
# mouse button on one, and counting Notepad windows. Sourced after lib.sh.

# Starts the program with the shipped help file beside it and waits for the
# full picture. Sets MENU_WINDOW, MENU_EDIT_X, MENU_HELP_X, MENU_Y (root
# coordinates of the middle of each item's label).
menu_start() {
    cp "$E2E_DIR/../../dist/Kestrel Help.txt" "$e2e_run_dir/program/"
    e2e_start_program
    MENU_WINDOW=$(e2e_wait_window 30)
    e2e_wait_cream_surface "$MENU_WINDOW" 30
    e2e_window_geometry "$MENU_WINDOW"
    local shot="$e2e_run_dir/menu.ppm" places
    e2e_shot "$WIN_X" "$WIN_Y" "$WIN_WIDTH" "$WIN_HEIGHT" "$shot"
    places=$(python3 "$E2E_DIR/menu_items.py" "$shot" $((CLIENT_X - WIN_X)) $((CLIENT_Y - WIN_Y))) ||
        fail "no menu bar above the client area"
    (($(wc -l <<<"$places") == 2)) || fail "menu bar shows $(wc -l <<<"$places") items, not 2: $places"
    local x1 y1 x2 y2
    { read -r x1 y1; read -r x2 y2; } <<<"$places"
    MENU_EDIT_X=$((WIN_X + x1)) MENU_HELP_X=$((WIN_X + x2)) MENU_Y=$((WIN_Y + y1))
    log "menu items at ($MENU_EDIT_X, $MENU_Y) and ($MENU_HELP_X, $MENU_Y)"
}

# The number of windows whose title is exactly $1.
menu_count_windows() {
    local pattern
    pattern="^$(sed 's/[].[^$*\\]/\\&/g' <<<"$1")\$"
    xdotool search --name "$pattern" 2>/dev/null | wc -l
}

# Presses the mouse button on (x, y), holds it for $3 seconds, releases it.
menu_hold() {
    xdotool mousemove "$1" "$2" mousedown 1
    sleep "$3"
    xdotool mouseup 1
}

# Holds the mouse on an item for a second, then expects exactly one window
# titled $3 to appear (within 15 s) and to stay the only one.
menu_expect_one_notepad() {
    local x=$1 y=$2 title=$3 deadline
    (($(menu_count_windows "$title") == 0)) || fail "\"$title\" is open before the click"
    menu_hold "$x" "$y" 1
    deadline=$((SECONDS + 15))
    while (($(menu_count_windows "$title") == 0)); do
        ((SECONDS < deadline)) || {
            e2e_shot 0 0 1024 768 "$e2e_run_dir/screen.ppm"
            fail "no window \"$title\" within 15 s"
        }
        sleep 0.25
    done
    # Time for a second Notepad, if a poll fired again while the button was held.
    sleep 3
    local count
    count=$(menu_count_windows "$title")
    ((count == 1)) || fail "$count windows \"$title\", not 1"
    log "one window \"$title\""
}
