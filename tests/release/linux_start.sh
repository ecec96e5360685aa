#!/usr/bin/env bash
# The Linux archive as an operator gets it: unpacked into a fresh folder,
# its native kestrel started there on a private Xvfb. The window comes up,
# shows the chart that the archive's kestrel-render draws for that folder,
# and no message box opens within two refreshes; Escape and a key end it
# with exit code 0.
#
# Environment: RELEASE_DIR, the folder of the archives; E2E_BUILD and
# KESTREL_ROW30_MASK as for the tests in tests/e2e.
source "$(dirname "$0")/../e2e/lib.sh"
: "${RELEASE_DIR:?}" "${E2E_BUILD:?}" "${KESTREL_ROW30_MASK:?}"
tarball=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel-*-linux-x86_64.tar.gz' -print -quit)
[[ -n $tarball ]] || fail "no Linux archive in $RELEASE_DIR"
top=$(basename "$tarball" .tar.gz)

trap e2e_cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$E2E_BUILD/e2e-runs"
e2e_run_dir=$(mktemp -d "$E2E_BUILD/e2e-runs/release-linux.XXXXXX")
mkdir -p "$e2e_run_dir/unpacked" "$e2e_run_dir/elsewhere"
tar -xzf "$tarball" -C "$e2e_run_dir/unpacked"
program=$e2e_run_dir/unpacked/$top
# An archive without the programs fails here: this test is never skipped.
[[ -x $program/kestrel ]] || fail "$tarball holds no $top/kestrel"
[[ -x $program/kestrel-render ]] || fail "$tarball holds no $top/kestrel-render"
expected=$e2e_run_dir/expected.png
"$program/kestrel-render" "$program" "$expected" || fail "kestrel-render reports on the unpacked folder"
mask=$e2e_run_dir/row30-mask.txt
"$KESTREL_ROW30_MASK" >"$mask" || fail "could not draw the expected row 30"

fifo=$e2e_run_dir/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>"$e2e_run_dir/xvfb.log" &
e2e_xvfb_pid=$!
read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
export DISPLAY=":$number"
log "Xvfb on $DISPLAY (pid $e2e_xvfb_pid)"

(cd "$e2e_run_dir/elsewhere" && exec "$program/kestrel" >"$e2e_run_dir/kestrel.log" 2>&1) &
e2e_program_pid=$!
started=$SECONDS
log "kestrel started (pid $e2e_program_pid)"
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60
window_up=$SECONDS
log "window up after $((window_up - started)) s"

boxes() { xdotool search --name '^Unhandled Error' 2>/dev/null | wc -l || true; }

client=$e2e_run_dir/client.png
same_as_render() {
    e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$e2e_run_dir/client.ppm"
    convert "ppm:$e2e_run_dir/client.ppm" "png:$client"
    differing=$(compare -metric AE "$expected" "$client" "$e2e_run_dir/diff.png" 2>&1 >/dev/null || true)
    [[ $differing == 0 ]]
}
deadline=$((SECONDS + 30))
until same_as_render; do
    ((SECONDS < deadline)) || fail "$differing pixels differ from $expected (see $client, $e2e_run_dir/diff.png)"
    kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel ended by itself"
    (($(boxes) == 0)) || fail "a message box opened"
    sleep 0.5
done
log "the window shows the chart that kestrel-render draws"

# Two refreshes (one every ten seconds) and a margin after the window came up.
until ((SECONDS - window_up >= 22)); do
    (($(boxes) == 0)) || fail "a message box opened"
    kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel ended by itself"
    sleep 1
done
same_as_render || fail "after later refreshes $differing pixels differ from $expected"
log "no box $((SECONDS - window_up)) s after the window came up, the chart unchanged"

# No window manager gives the window the keyboard: it is given here.
xdotool windowfocus "$id" 2>/dev/null || true
xdotool key Escape
deadline=$((SECONDS + 10))
until e2e_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$e2e_run_dir/client.ppm" &&
    e2e_pixels row30 "$e2e_run_dir/client.ppm" "$mask" >"$e2e_run_dir/row30.log" 2>&1; do
    ((SECONDS < deadline)) || { cat "$e2e_run_dir/row30.log" >&2; fail "Escape did not bring the closing prompt"; }
    sleep 0.2
done
xdotool key space
e2e_wait_exit 10
((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
log "PASS"
