#!/usr/bin/env bash
# tests/release/armv6_elf.sh refuses what the boards cannot run, each named
# in its message: a program of Debian's armhf compiler (ARMv7, Thumb-2) and
# a dynamically linked armel one (its interpreter is the board's armhf
# loader's name, and armel's libraries are not on the board).
set -euo pipefail
check=$(cd "$(dirname "$0")/../release" && pwd)/armv6_elf.sh
source "$(dirname "$0")/../support/processes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'int main(void) { return 0; }' >"$work/main.c"

# compiler, flags, what the check's message must say, why
cases=(
    "arm-linux-gnueabihf-gcc|-static|Tag_CPU_arch is v7|armhf's compiler: ARMv7"
    "arm-linux-gnueabihf-gcc|-static -marm|Tag_CPU_arch is v7|armhf's compiler in ARM mode: still ARMv7"
    "arm-linux-gnueabi-gcc|-static -march=armv6t2|Tag_CPU_arch is v6T2|ARMv6T2: an ARMv6 with Thumb-2, not the ARM1176"
    "arm-linux-gnueabi-gcc||it has an interpreter|armel, linked against the board's libraries"
)
for case in "${cases[@]}"; do
    IFS='|' read -r compiler flags expected why <<<"$case"
    # shellcheck disable=SC2086
    "$compiler" $flags -o "$work/program" "$work/main.c" || fail "$compiler could not build the fixture"
    if output=$(bash "$check" "$work/program" 2>&1); then
        fail "the check passed $why"
    fi
    [[ $output == *"$expected"* ]] || fail "for $why the check said \"$output\", not \"$expected\""
    log "refused, $why: $output"
done
log PASS
