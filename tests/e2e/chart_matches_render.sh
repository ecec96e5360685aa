#!/usr/bin/env bash
# The window of kestrel.exe, started in a folder with a setup file and a
# spot log, shows pixel for pixel the picture that kestrel-render draws for
# the same folder (the worked example: three spots, one of them watched).
source "$(dirname "$0")/lib.sh"
: "${KESTREL_RENDER:?}"
e2e_begin
program="$e2e_run_dir/program"
cp "$E2E_DIR"/../render/fixtures/worked_example/* "$program/"

expected="$e2e_run_dir/expected.png"
"$KESTREL_RENDER" "$program" "$expected" || fail "kestrel-render failed on the folder"

e2e_start_program
id=$(e2e_wait_window 60)
e2e_wait_cream_surface "$id" 60

# The first refresh pass draws within a moment of the menu bar; wait until
# the client area settles on the rendered picture.
e2e_wait_client_shows "$expected" 30
log "the window shows the rendered picture"
log "PASS"
