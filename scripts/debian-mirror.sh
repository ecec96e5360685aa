#!/usr/bin/env bash
# Prints the Debian mirror that the scripts make fresh roots and fetch
# packages from: DEBIAN_MIRROR when set, else the first mirror this
# machine's apt sources name, in deb822 files (sources.list.d/*.sources) or
# in a one-line sources.list. Exits 1, saying so, when there is none.
set -euo pipefail
mirror=${DEBIAN_MIRROR:-}
if [[ -z $mirror ]]; then
    shopt -s nullglob
    for file in /etc/apt/sources.list.d/*.sources; do
        mirror=$(awk '/^URIs:/ {print $2; exit}' "$file")
        [[ -z $mirror ]] || break
    done
fi
if [[ -z $mirror && -f /etc/apt/sources.list ]]; then
    mirror=$(awk '/^deb / {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
fi
[[ -n $mirror ]] || { echo "debian-mirror: no Debian mirror in this machine's apt sources; set DEBIAN_MIRROR" >&2; exit 1; }
echo "$mirror"
