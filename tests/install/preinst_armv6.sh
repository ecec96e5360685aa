#!/usr/bin/env bash
# debian/kestrel.preinst on the computers a Kestrel package meets, with
# stand-ins for `uname -m` and /proc/cpuinfo (fixtures/cpuinfo/): the armhf
# package refuses an ARMv6 (Raspberry Pi Zero, Zero W, Pi 1), naming the
# processor and the armv6 archive, and installs on an ARMv7 or later with
# a 32-bit or a 64-bit kernel; the other architectures' packages never
# refuse. The source's script is tested as dh_installdeb makes it: the
# package's architecture in place of #DEB_HOST_ARCH#, #DEBHELPER# left as a
# comment; a built armhf package's script (dpkg-deb -e) as it is.
#
#   preinst_armv6.sh [PREINST]   (default: debian/kestrel.preinst)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/support/processes.sh"
preinst=${1:-$source_dir/debian/kestrel.preinst}
fixtures=$source_dir/tests/install/fixtures/cpuinfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh -n "$preinst" || fail "$preinst is not valid sh"
grep -qx 'set -e' "$preinst" || fail "$preinst has no line 'set -e'"
# The source's script, with its tokens; or a built armhf package's
# (dpkg-deb -e), where dh_installdeb has replaced them: its rows alone.
if grep -q '#DEB_HOST_ARCH#' "$preinst"; then
    grep -qx '#DEBHELPER#' "$preinst" || fail "$preinst has no line #DEBHELPER#"
    arches=(armhf arm64 amd64)
else
    ! grep -q '#[A-Z_]*#' "$preinst" || fail "$preinst holds a token dh_installdeb did not replace"
    arches=(armhf)
fi
for arch in "${arches[@]}"; do
    sed "s/#DEB_HOST_ARCH#/$arch/g" "$preinst" >"$work/preinst-$arch"
done

# package architecture | uname -m ("-": the command fails) | cpuinfo fixture |
# "installs", or the processor that the refusal names | why
cases=(
    "armhf|armv6l|pi-zero-w.txt|ARMv6-compatible processor rev 7 (v6l)|Pi Zero W: ARMv6 kernel, cpuinfo says CPU architecture 7"
    "armhf|armv6l|pi-1-old-kernel.txt|ARMv6-compatible processor rev 7 (v6l)|Pi 1 on an older kernel, whose cpuinfo says Processor"
    "armhf|-|pi-zero-w.txt|ARMv6-compatible processor rev 7 (v6l)|no uname: cpuinfo's model name alone"
    "armhf|armv7l|pi-zero-w.txt|ARMv6-compatible processor rev 7 (v6l)|a model name of ARMv6 whatever uname says"
    "armhf|armv6l|missing|uname -m: armv6l|no cpuinfo: uname alone"
    "armhf|armv7l|pi-3-armv7l.txt|installs|Pi 3, 32-bit kernel"
    "armhf|aarch64|pi-4-aarch64.txt|installs|Pi 4, 64-bit kernel with a 32-bit system: no model name"
    "armhf|armv8l|pi-4-armv8l.txt|installs|Pi 4, 64-bit kernel, 32-bit personality (linux32)"
    "armhf|x86_64|amd64.txt|installs|an armhf root on a PC (qemu-user image builds)"
    "amd64|x86_64|amd64.txt|installs|the amd64 package on a PC"
    "amd64|armv6l|pi-zero-w.txt|installs|only the armhf package checks"
    "arm64|armv6l|pi-zero-w.txt|installs|only the armhf package checks"
)
# A uname stand-in that prints what the row says for -m.
make_uname() {
    if [[ $1 == - ]]; then
        printf '#!/bin/sh\nexit 1\n' >"$work/uname"
    else
        # shellcheck disable=SC2016 # $1 is the stand-in's own argument
        printf '#!/bin/sh\n[ "$1" = -m ] && echo %s\n' "$1" >"$work/uname"
    fi
    chmod +x "$work/uname"
}
for case in "${cases[@]}"; do
    IFS='|' read -r arch machine cpuinfo expected why <<<"$case"
    [[ -f $work/preinst-$arch ]] || continue
    make_uname "$machine"
    cpuinfo_path=$fixtures/$cpuinfo
    [[ $cpuinfo == missing ]] && cpuinfo_path=$work/no-cpuinfo
    for action in install upgrade; do
        status=0
        output=$(KESTREL_PREINST_UNAME=$work/uname KESTREL_PREINST_CPUINFO=$cpuinfo_path \
            sh "$work/preinst-$arch" "$action" 0.2 0.3 2>&1) || status=$?
        if [[ $expected != installs ]]; then
            ((status != 0)) || fail "$why: the $arch package's preinst $action accepted"
            [[ $output == *kestrel-VERSION-linux-armv6.tar.gz* ]] || fail "$why: the message names no armv6 archive: $output"
            [[ $output == *"($expected)"* ]] || fail "$why: the message does not name the processor ($expected): $output"
        else
            ((status == 0)) || fail "$why: the $arch package's preinst $action refused (status $status): $output"
            [[ -z $output ]] || fail "$why: the $arch package's preinst $action said: $output"
        fi
    done
    [[ $expected == installs ]] || expected=refuses
    log "$expected: $why"
done

# The real commands by default: on this machine (not an ARMv6) it installs;
# and abort-upgrade never refuses, even on an ARMv6.
sh "$work/preinst-armhf" install || fail "the armhf preinst refused on this machine ($(uname -m))"
make_uname armv6l
KESTREL_PREINST_UNAME=$work/uname KESTREL_PREINST_CPUINFO=$fixtures/pi-zero-w.txt sh "$work/preinst-armhf" abort-upgrade 0.3 ||
    fail "the armhf preinst refused abort-upgrade"
log PASS
