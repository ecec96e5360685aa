#!/usr/bin/env bash
# Runs before the end-to-end tests: creates their Wine prefix once, so that
# no test spends its own time limit on Wine's first set-up.
source "$(dirname "$0")/lib.sh"
trap 'if [[ -n ${WINEPREFIX:-} ]]; then "$WINESERVER" -k 2>/dev/null || true; "$WINESERVER" -w 2>/dev/null || true; fi' EXIT
e2e_prepare_prefix
log "Wine prefix ready: $WINEPREFIX"
