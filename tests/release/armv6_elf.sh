#!/usr/bin/env bash
# A program for the Raspberry Pi Zero and Pi 1 (ARM1176, ARMv6): its ELF
# attributes name an architecture of ARMv6 or older and no Thumb-2 (Thumb-2
# is ARMv7's, or ARMv6T2's, which the ARM1176 is not), and it has no
# interpreter (a static program: it uses none of the board's libraries,
# which are armhf). The attributes are the merge of every object linked
# in: one ARMv7 object anywhere, a library's included, shows here.
#
#   armv6_elf.sh PROGRAM
set -euo pipefail
program=${1:?usage: armv6_elf.sh PROGRAM}
source "$(dirname "$0")/../support/processes.sh"

attributes=$(readelf -A "$program") || fail "$program: readelf -A failed"
arch=$(sed -n 's/^ *Tag_CPU_arch: *//p' <<<"$attributes")
thumb=$(sed -n 's/^ *Tag_THUMB_ISA_use: *//p' <<<"$attributes")
case $arch in
    v4 | v4T | v5T | v5TE | v5TEJ | v6 | v6KZ | v6K) ;;
    "") fail "$program: no Tag_CPU_arch in its attributes" ;;
    *) fail "$program: Tag_CPU_arch is $arch, not ARMv6 or older" ;;
esac
[[ $thumb != *Thumb-2* ]] || fail "$program: Tag_THUMB_ISA_use is $thumb"
headers=$(readelf -l -W "$program") || fail "$program: readelf -l failed"
! grep -q '^ *INTERP ' <<<"$headers" || fail "$program: it has an interpreter: $(grep -o 'interpreter: [^]]*' <<<"$headers")"
grep -q 'Machine: *ARM$' < <(readelf -h "$program") || fail "$program: not an ARM program: $(readelf -h "$program" | grep Machine:)"
log "PASS: $program: Tag_CPU_arch $arch, Tag_THUMB_ISA_use ${thumb:-none}, static"
