#!/usr/bin/env bash
# The window, started in a folder with a setup file and a spot log, shows
# the picture that kestrel-render draws for the same folder (the worked
# example: three spots, one of them watched): pixel for pixel at 100 %,
# each pixel an s x s block of its colour at a whole scale s, and the
# sharp scaling of it at a fractional one, in a client area of 640·s x
# 480·s device pixels.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
expected="$run_dir/expected.png"
worked_example "$expected"

start_program
driver_wait_window 60
# The first refresh pass draws within a moment of the menu bar; wait until
# the client area settles on the rendered picture.
wait_client_shows "$expected" 30
log "the ${CLIENT_WIDTH}x$CLIENT_HEIGHT client area shows the rendered picture at scale $DESKTOP_SCALE"
log "PASS"
