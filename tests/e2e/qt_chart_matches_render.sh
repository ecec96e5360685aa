#!/usr/bin/env bash
# The window of kestrel, started in a folder with a setup file and a spot
# log, shows pixel for pixel the picture that kestrel-render draws for the
# same folder (the worked example: three spots, one of them watched).
source "$(dirname "$0")/qt_lib.sh"
: "${KESTREL_RENDER:?}"
qt_begin
program="$qt_run_dir/program"
cp "$QT_E2E_DIR"/../render/fixtures/worked_example/* "$program/"

expected="$qt_run_dir/expected.png"
"$KESTREL_RENDER" "$program" "$expected" || fail "kestrel-render failed on the folder"

qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"

# The first refresh pass draws within a moment of the menu bar; wait until
# the client area settles on the rendered picture.
client="$qt_run_dir/client.png"
deadline=$((SECONDS + 15))
while :; do
    qt_shot "$CLIENT_X" "$CLIENT_Y" 640 480 "$qt_run_dir/client.ppm"
    convert "ppm:$qt_run_dir/client.ppm" "png:$client"
    differing=$(compare -metric AE "$expected" "$client" "$qt_run_dir/diff.png" 2>&1 >/dev/null || true)
    [[ $differing == 0 ]] && break
    ((SECONDS < deadline)) || fail "$differing pixels differ from $expected (see $client, $qt_run_dir/diff.png)"
    qt_running || fail "kestrel ended by itself"
    sleep 0.3
done
log "the window shows the rendered picture"
log "PASS"
