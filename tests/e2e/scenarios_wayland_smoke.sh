#!/usr/bin/env bash
# kestrel on Wayland (a headless sway, tests/e2e/drivers/wayland.sh), at
# output scale 1 and 2:
# - the window shows the picture kestrel-render draws of the same folder;
#   at scale 2 its client is 1280x960, every picture pixel a 2x2 block;
# - Escape and a key end kestrel with 0, and so does the desktop's close
#   request;
# - "Edit setup file" clicked hands the setup file to xdg-open, once, and
#   "Help" held for a second the help file;
# - without the setup file a report box comes up above the chart; the close
#   request leaves it up; Enter answers Yes, and once the setup file is
#   back the chart comes back.
#
# The first lines stand in for the shared scenario library until the
# scenarios run over every desktop driver: the run folder, log and fail,
# and the cleanup that ends the desktop.
#
# Environment (set by CTest): KESTREL_QT_EXE, KESTREL_RENDER, E2E_BUILD.
set -euo pipefail
readonly E2E_DIR=$(cd "$(dirname "$0")" && pwd)
readonly SUPPORT_DIR=$E2E_DIR/../support
: "${KESTREL_QT_EXE:?}" "${KESTREL_RENDER:?}" "${E2E_BUILD:?}"
source "$SUPPORT_DIR/processes.sh"

log() { echo "[$(date +%T.%N | cut -c1-12)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}
mkdir -p "$E2E_BUILD/e2e-runs"
run_dir=$(mktemp -d "$E2E_BUILD/e2e-runs/wayland-smoke.XXXXXX")
cleanup() {
    local status=$?
    set +e
    driver_end
    if ((status == 0)); then
        rm -rf "$run_dir"
    else
        log "kept $run_dir (screenshots, stdout.txt, stderr.txt, sway/)"
        [[ -s $run_dir/stderr.txt ]] && sed 's/^/  stderr: /' "$run_dir/stderr.txt" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$run_dir/program" "$run_dir/elsewhere" "$run_dir/bin" "$run_dir/xdg"
chmod 0700 "$run_dir/xdg"
cp "$KESTREL_QT_EXE" "$run_dir/program/kestrel"
cat >"$run_dir/bin/xdg-open" <<STUB
#!/bin/sh
echo "\$PWD|\$*" >>"$run_dir/opened.txt"
STUB
chmod +x "$run_dir/bin/xdg-open"

source "$E2E_DIR/drivers/wayland.sh"

# A fresh program folder: FOLDER's files beside the program.
fresh_program() {
    find "$run_dir/program" -mindepth 1 ! -name kestrel -delete
    cp "$1"/* "$run_dir/program/"
    : >"$run_dir/opened.txt"
}

running() { [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; }

# Waits up to $1 seconds for kestrel to end, and fails unless with 0.
expect_exit_0() {
    wait_until "$1" "kestrel to end" eval '! running' || fail "kestrel still running after $1 s"
    local status=0
    wait "$program_pid" || status=$?
    program_pid=""
    ((status == 0)) || fail "kestrel ended with $status, not 0"
    log "kestrel ended with 0"
}

# True when the client area is the sharp scaling of the picture $1 (at a
# whole scale: each pixel an exact block) and $2 x $3 pixels large.
client_shows() {
    driver_client_shot "$run_dir/client.png"
    [[ $(identify -format '%wx%h' "$run_dir/client.png") == "$2x$3" ]] || return 1
    python3 "$SUPPORT_DIR/sharp_scale.py" "$run_dir/client.png" "$1" 0 >"$run_dir/match.txt" 2>&1
}

# Starts kestrel on the worked example and waits for the rendered picture.
start_on_worked_example() {
    local scale=$1
    fresh_program "$E2E_DIR/fixtures"
    cp "$E2E_DIR"/../render/fixtures/worked_example/* "$run_dir/program/"
    "$KESTREL_RENDER" "$run_dir/program" "$run_dir/expected.png" || fail "kestrel-render failed on the folder"
    driver_start_program "$run_dir/elsewhere"
    driver_wait_window 20
    wait_until 20 "the client to show kestrel-render's picture at scale $scale" \
        client_shows "$run_dir/expected.png" $((640 * scale)) $((480 * scale)) ||
        fail "the client does not show the rendered picture: $(cat "$run_dir/match.txt")"
    log "scale $scale: the client shows kestrel-render's picture"
}

# ---------------------------------------------------------------- scale 2
DESKTOP_SCALE=2 driver_begin
start_on_worked_example 2
driver_close_request
expect_exit_0 5
driver_end

# ---------------------------------------------------------------- scale 1
DESKTOP_SCALE=1 driver_begin
start_on_worked_example 1
driver_keys --pause 0.7 Escape a
expect_exit_0 5

# "Edit setup file": one call of xdg-open with the setup file, in kestrel's folder.
fresh_program "$E2E_DIR/fixtures"
driver_start_program "$run_dir/elsewhere"
driver_wait_window 20
read -r x y < <(driver_menu_place "Edit setup file")
driver_click "$x" "$y"
wait_until 5 "xdg-open to be called" test -s "$run_dir/opened.txt" || fail "xdg-open was not called"
sleep 1  # time for a second call, if one press opened the file twice
(($(wc -l <"$run_dir/opened.txt") == 1)) || fail "xdg-open called $(wc -l <"$run_dir/opened.txt") times: $(cat "$run_dir/opened.txt")"
[[ $(<"$run_dir/opened.txt") == "$run_dir/program|KestrelUS003.set" ]] || fail "xdg-open got: $(cat "$run_dir/opened.txt")"
log "\"Edit setup file\" handed KestrelUS003.set to xdg-open once"
# "Help" held for a second: one call, once the button is up.
read -r x y < <(driver_menu_place "Help")
driver_press "$x" "$y"
sleep 1
driver_release
wait_until 5 "xdg-open to be called for the help file" eval '(($(wc -l <"$run_dir/opened.txt") >= 2))' ||
    fail "xdg-open was not called for the help file"
sleep 1  # time for a second call
(($(wc -l <"$run_dir/opened.txt") == 2)) || fail "xdg-open called $(wc -l <"$run_dir/opened.txt") times: $(cat "$run_dir/opened.txt")"
[[ $(tail -n1 "$run_dir/opened.txt") == "$run_dir/program|Kestrel Help.txt" ]] || fail "xdg-open got: $(tail -n1 "$run_dir/opened.txt")"
log "\"Help\" held: Kestrel Help.txt handed to xdg-open once"
driver_close_request
expect_exit_0 5

# The report box: above the chart, deaf to the close request, answered by Enter.
fresh_program "$E2E_DIR/fixtures"
cp "$E2E_DIR"/../render/fixtures/worked_example/* "$run_dir/program/"
"$KESTREL_RENDER" "$run_dir/program" "$run_dir/expected.png" || fail "kestrel-render failed on the folder"
mv "$run_dir/program/KestrelUS003.set" "$run_dir/setup-away.set"
driver_start_program "$run_dir/elsewhere"
driver_wait_window 20
wait_until 20 "a report box above the chart" driver_box_visible || fail "no report box above the chart"
log "a report box is up"
driver_close_request_box
sleep 1  # time for the box to go, if the close request closed it
driver_box_visible || fail "the close request took the report box away"
running || fail "kestrel ended on the close request to the report box"
log "the close request left the report box up"
mv "$run_dir/setup-away.set" "$run_dir/program/KestrelUS003.set"
# The failed open, each of the setup file's reads and then the log without
# a name report, one box at a time; Enter answers each with Yes, and the
# next refresh pass reads the setup file that is back.
answered=0
answer_or_chart() {
    if driver_box_visible; then
        ((answered < 40)) || fail "still a report box after $answered answers"
        driver_keys Return
        ((++answered))
        return 1
    fi
    client_shows "$run_dir/expected.png" 640 480
}
wait_until 60 "Enter to answer the report boxes and the chart to come back" answer_or_chart ||
    fail "the chart did not come back after $answered answers: $(cat "$run_dir/match.txt")"
log "Enter answered $answered report boxes with Yes"
log "the chart is back"
driver_close_request
expect_exit_0 5
log "PASS"
