#!/usr/bin/env bash
# A fresh Debian system for the release's package builds and tests:
#
#   scripts/debian-root.sh make SUITE DIR [PACKAGE,...]
#       makes DIR, which must not exist, a minimal Debian SUITE (bookworm,
#       trixie) for this machine's processor from the Debian mirror
#       (mmdebstrap, apt variant), with the packages named; a few seconds
#       from a near mirror.
#   scripts/debian-root.sh run DIR COMMAND
#       runs COMMAND (a bash command line) in DIR as root through chroot, in
#       a clean environment with LANG=C.UTF-8, plus SOURCE_DATE_EPOCH and
#       DEB_BUILD_OPTIONS when they are set here. /proc, /sys, /dev and a
#       fresh /run and /tmp are mounted for the command and unmounted after
#       it, also when it fails.
#
# Environment: DEBIAN_MIRROR (default: the first mirror this machine's apt
# sources name); DEBIAN_ROOT_APT_CACHE, a folder that holds the packages
# apt downloads in every root of a run (bound to /var/cache/apt/archives),
# so that the second root of a release fetches none of them again.
#
# Foreign processors cannot run a chroot here (no binfmt): their programs
# run under qemu-user with -L and that system's libraries unpacked with
# dpkg -x, and apt answers for them with -s and -o APT::Architecture.
# Processes started inside are ended by the caller, by process id.
set -euo pipefail
usage() { echo "usage: scripts/debian-root.sh make SUITE DIR [PACKAGE,...] | run DIR COMMAND" >&2; exit 2; }
(($# >= 3)) || usage
action=$1
shift

mirror=$("$(dirname "$0")/debian-mirror.sh")

case $action in
make)
    suite=$1 dir=$2 include=${3:-}
    [[ -n $mirror ]] || { echo "debian-root.sh: no Debian mirror in this machine's apt sources; set DEBIAN_MIRROR" >&2; exit 2; }
    [[ ! -e $dir ]] || { echo "debian-root.sh: $dir exists; a root is made fresh" >&2; exit 1; }
    mkdir -p "$(dirname "$dir")"
    # The security updates too, as an operator's system has them. A root
    # lives for one build or test: dpkg need not sync every file it
    # unpacks (as Debian's build daemons do), nor apt fetch translations.
    mmdebstrap --quiet --variant=apt ${include:+--include="$include"} \
        --dpkgopt=force-unsafe-io --aptopt='Acquire::Languages "none"' \
        "$suite" "$dir" "deb $mirror $suite main" "deb $mirror $suite-updates main" \
        "deb ${DEBIAN_SECURITY_MIRROR:-${mirror%/debian*}/debian-security} $suite-security main" >&2
    ;;
run)
    dir=$1
    shift
    [[ -e $dir/etc/debian_version ]] || { echo "debian-root.sh: $dir is no Debian root" >&2; exit 1; }
    cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
    mounted=()
    undo() { local i; for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done; }
    trap undo EXIT
    mnt() { mkdir -p "$dir$2"; mount "${@:3}" "$1" "$dir$2"; mounted+=("$dir$2"); }
    mnt /proc /proc --bind
    mnt /sys /sys --rbind
    mnt /dev /dev --rbind
    mnt tmpfs /run -t tmpfs
    mnt tmpfs /tmp -t tmpfs
    if [[ -n ${DEBIAN_ROOT_APT_CACHE:-} ]]; then
        mkdir -p "$DEBIAN_ROOT_APT_CACHE/partial"
        mnt "$DEBIAN_ROOT_APT_CACHE" /var/cache/apt/archives --bind
    fi
    env=(HOME=/root TERM="${TERM:-dumb}" PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
    [[ -z ${SOURCE_DATE_EPOCH:-} ]] || env+=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH")
    [[ -z ${DEB_BUILD_OPTIONS:-} ]] || env+=(DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS")
    status=0
    chroot "$dir" /usr/bin/env -i "${env[@]}" /bin/bash -c "$*" || status=$?
    exit "$status"
    ;;
*) usage ;;
esac
