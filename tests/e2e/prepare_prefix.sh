#!/usr/bin/env bash
# prepare_prefix.sh [DPI]: runs before the end-to-end tests of kestrel.exe
# and creates their Wine prefix once, so that no test spends its own time
# limit on Wine's first set-up: E2E_BUILD/wineprefix, or with DPI (144,
# 192) E2E_BUILD/wineprefix-dpiDPI, whose display runs at DPI dots per inch.
set -euo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
source "$support/wine.sh"
: "${E2E_BUILD:?}"
dpi=${1:-}
if [[ -n $dpi ]]; then
    wine_use_prefix "$E2E_BUILD/wineprefix-dpi$dpi"
else
    wine_use_prefix "$E2E_BUILD/wineprefix"
fi
trap wine_stop_server EXIT
wine_prepare_prefix "$dpi"
echo "Wine prefix ready: $WINEPREFIX"
