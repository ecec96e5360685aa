#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the Windows program
# (win64 preset) and the Linux tests (linux preset), runs the unit tests and
# the end-to-end tests of kestrel.exe under Wine on Xvfb, then the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz
# targets for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

scripts/install-deps.sh

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs"

cmake --preset linux -DKESTREL_WIN64_EXE="$root/build/win64/kestrel.exe" >/dev/null
cmake --build --preset linux -j "$jobs"
ctest --preset linux -j "$jobs"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# The fuzz targets (clang, libFuzzer, ASan and UBSan), each for a short
# bounded time; tests/fuzz/README.md tells how to run them for longer.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
