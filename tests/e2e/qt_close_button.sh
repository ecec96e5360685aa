#!/usr/bin/env bash
# The close button ends kestrel at once with exit code 0. Without a window
# manager the test sends what a window manager's close button sends: the
# WM_DELETE_WINDOW request.
source "$(dirname "$0")/qt_lib.sh"
qt_begin
qt_start_program
id=$(qt_wait_window)
qt_wait_cream_surface "$id"

"$QT_PYTHON" "$QT_E2E_DIR/qt_close_window.py" "$id" || fail "could not send the close request"
qt_wait_exit 5
((qt_program_status == 0)) || fail "exit code $qt_program_status, not 0"
log "PASS"
