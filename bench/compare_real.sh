#!/usr/bin/env bash
# The full refresh pass over the 10^6-record log with Real as the
# processor's long double and with the portable ExtendedReal, side by side
# in one run: builds kestrel-bench in both release presets, then runs the
# two in turn ROUNDS times (default 5) on the same log, each run the best of
# --repeat 5 passes, and prints each run's time, the best of each and their
# ratio.
#   bench/compare_real.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/compare_real.sh [ROUNDS]" >&2; exit 2; }
for preset in release release-portable; do
    cmake --preset "$preset" >/dev/null
    cmake --build "build/$preset" --target kestrel-bench -j 2 >/dev/null
done
logs=$PWD/build/compare-real-logs
mkdir -p "$logs"
# pass_seconds BINARY: the "pass s" column of the 1e6 row.
pass_seconds() {
    local out
    out=$("$1" --only 1e6 --repeat 5 --dir "$logs")
    awk '$1 == "1e6" { print $4 }' <<<"$out"
}
best_x87=""
best_portable=""
printf '%-6s %12s %12s\n' round "long double" ExtendedReal
for ((i = 1; i <= rounds; i++)); do
    x87=$(pass_seconds build/release/bench/kestrel-bench)
    portable=$(pass_seconds build/release-portable/bench/kestrel-bench)
    printf '%-6s %12s %12s\n' "$i" "$x87" "$portable"
    best_x87=$(awk -v a="$x87" -v b="${best_x87:-$x87}" 'BEGIN { print (a < b ? a : b) }')
    best_portable=$(awk -v a="$portable" -v b="${best_portable:-$portable}" 'BEGIN { print (a < b ? a : b) }')
done
awk -v a="$best_x87" -v b="$best_portable" 'BEGIN { printf "best   %12.4f %12.4f   ratio %.3f\n", a, b, b / a }'
