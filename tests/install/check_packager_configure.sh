#!/usr/bin/env bash
# A packager's build, the README's plain recipe, configured in a fresh
# folder with -DBUILD_TESTING=OFF: it looks for nothing the tests need
# (GoogleTest, Google Benchmark, Python, Wine, Xvfb: no find_package or
# find_program of theirs runs, none of them lands in the cache), and
# building everything builds the two programs and no test or benchmark.
#
# Usage: check_packager_configure.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1
scratch=$2
source "$(dirname "$0")/../support/scratch.sh"
use_scratch "$scratch"

build=$scratch/build
trace=$scratch/trace.txt
# Only the plain recipe's options; the environment's compiler launcher or
# presets play no part.
env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER \
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    --trace-expand --trace-redirect="$trace" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log" >&2; fail "configuring failed"; }

# The project's own calls (Qt's package files make calls of their own).
calls=$(grep -E "^$source_dir/[^(]*\([0-9]+\):[[:space:]]*(find_package|find_program|pkg_check_modules)\(" "$trace" |
    sed -E 's/^[^)]*\): *//' || true)
echo "the project's look-ups:"
sed 's/^/  /' <<<"$calls"
wanted=$(grep -Ei '(GTest|GMock|benchmark|Python|wine|xvfb|xdotool|chromium|convert)' <<<"$calls" || true)
[[ -z $wanted ]] || fail "a packager's configure looks for what only the tests need: $wanted"
cached=$(grep -Ei '^(GTest|GMock|benchmark|_?Python|WINE|XVFB)[A-Za-z0-9_]*:' "$build/CMakeCache.txt" || true)
[[ -z $cached ]] || fail "the cache holds what only the tests need: $cached"
grep -q '^BUILD_TESTING:BOOL=OFF$' "$build/CMakeCache.txt" || fail "BUILD_TESTING is not OFF in the cache"

# What `cmake --build` builds: the targets whose objects the default
# target "all" needs, by ninja's record (programs and the libraries under
# them).
targets=$(ninja -C "$build" -t inputs all | sed -n 's/^cmake_object_order_depends_target_//p' | LC_ALL=C sort)
programs=$(grep -v '^kestrel_' <<<"$targets" || true)
[[ $programs == $'kestrel\nkestrel-render' ]] ||
    fail "building everything builds $(tr '\n' ' ' <<<"$programs")(not kestrel and kestrel-render alone)"
echo "PASS: BUILD_TESTING=OFF looks for no test tool and builds kestrel and kestrel-render"
