#!/usr/bin/env bash
# lintian on every Debian package of the release: no error and no warning
# (an override in the package says why beside it).
#
# Environment: RELEASE_DIR, the folder of the packages.
set -euo pipefail
: "${RELEASE_DIR:?}"
log() { echo "[$(date +%T)] $*" >&2; }
mapfile -t debs < <(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel_*.deb' | sort)
((${#debs[@]})) || { log "FAIL: no kestrel_*.deb in $RELEASE_DIR"; exit 1; }
status=0
for deb in "${debs[@]}"; do
    log "lintian $(basename "$deb")"
    lintian --fail-on error,warning --display-level '>=warning' --show-overrides "$deb" || status=1
done
((status == 0)) && log "PASS" || log "FAIL: lintian reports errors or warnings"
exit "$status"
