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
qt_wait_client_shows "$expected" 15
log "the window shows the rendered picture"
log "PASS"
