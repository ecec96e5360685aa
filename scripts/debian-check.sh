#!/usr/bin/env bash
# debian-check.sh SUITE REPORT [CMAKE ARGS...]
#
# Builds the linux preset and runs its unit tests in a fresh Debian SUITE
# (bookworm, trixie) system, so that a change that breaks the other
# Debian release fails here too: scripts/test.sh runs it as a stage.
#
# The system is made anew each run in build/debian-SUITE/ with mmdebstrap
# from the Debian mirror (DEBIAN_MIRROR, else the first one this
# machine's apt sources name) and gets the packages of install-deps.sh's
# groups build, linux, tests and install only. The sources go in as this checkout's
# files (committed or not, git's ignored ones left out), copied, never
# mounted. CMAKE ARGS are added to the preset's configure; the ctest JUnit
# report is copied to REPORT.
#
# Left out are the tests labelled e2e (desktops, Wine), release (the
# release archives, the Debian package, the Windows installer: they need
# the mingw-w64 build, Wine and the packaging tools, and take more time
# than all the others) and web (Chromium, the same upstream release in
# both Debian releases, and the largest of the packages): scripts/test.sh
# runs them on the machine itself.
#
# /proc, /sys, /dev and a private /run are mounted for the build and
# unmounted after it, and any process left running in the system is ended
# by its process id, also on failure or interruption.
set -uo pipefail
suite=${1:?usage: debian-check.sh SUITE REPORT [CMAKE ARGS...]}
report=${2:?usage: debian-check.sh SUITE REPORT [CMAKE ARGS...]}
shift 2
cd "$(dirname "$0")/.."
checkout=$PWD
dir=$checkout/build/debian-$suite
jobs=$(nproc)
label_exclude='e2e|release|web'

say() { echo "debian-check: $*" >&2; }

mirror=$("$(dirname "$0")/debian-mirror.sh") || exit 2
command -v mmdebstrap >/dev/null || { say "no mmdebstrap (scripts/install-deps.sh installs it)"; exit 2; }

# The processes whose root is the system's folder, one id a line.
inside_pids() {
    local p
    for p in /proc/[0-9]*; do
        [[ $(readlink "$p/root" 2>/dev/null) == "$dir" ]] && echo "${p#/proc/}"
    done
}
# The mounts under the system's folder, deepest first.
mounts_inside() { findmnt -rn -o TARGET | grep -F "$dir/" | sort -r; }
mounted=()
mmdebstrap_pid=""
chroot_pid=""
cleanup() {
    local pids i target
    # mmdebstrap runs outside the system: ended by its id, it undoes its own mounts.
    if [[ -n $mmdebstrap_pid ]]; then
        stop_pid "$mmdebstrap_pid"
        mmdebstrap_pid=""
    fi
    mapfile -t pids < <(inside_pids)
    if ((${#pids[@]})); then
        say "ending what still runs in $dir: ${pids[*]}"
        kill -TERM "${pids[@]}" 2>/dev/null
        for i in {1..50}; do
            mapfile -t pids < <(inside_pids)
            ((${#pids[@]})) || break
            sleep 0.1
        done
        ((${#pids[@]})) && kill -KILL "${pids[@]}" 2>/dev/null
    fi
    [[ -n $chroot_pid ]] && wait "$chroot_pid" 2>/dev/null
    chroot_pid=""
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || say "could not unmount ${mounted[i]}"
    done
    mounted=()
    # Any left by mmdebstrap.
    while read -r target; do
        [[ -n $target ]] && { umount -l "$target" 2>/dev/null || say "could not unmount $target"; }
    done < <(mounts_inside)
}
# stop_pid PID: TERM, up to 10 s, then KILL.
stop_pid() {
    local i
    kill -TERM "$1" 2>/dev/null || return 0
    for i in {1..100}; do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# What an interrupted earlier run left: its mounts first, never a removal
# through one of them.
while read -r target; do
    [[ -n $target ]] && umount -l "$target" 2>/dev/null
done < <(mounts_inside)
if [[ -n $(mounts_inside) ]]; then
    say "$dir still has mounts; not removing it"
    exit 1
fi
rm -rf "$dir"
mkdir -p "$dir"

say "making a Debian $suite system in $dir from $mirror"
# In the background, so that a signal is handled at once (the shell runs
# its traps only between commands, and wait is one).
mmdebstrap --quiet --variant=apt --include=ca-certificates "$suite" "$dir" "$mirror" &
mmdebstrap_pid=$!
wait "$mmdebstrap_pid" || exit 1
mmdebstrap_pid=""
say "the system took ${SECONDS} s"
cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null

mkdir -p "$dir/src"
git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -c -f - 2>/dev/null |
    tar -x -f - -C "$dir/src" || { say "could not copy the sources"; exit 1; }

mnt() { mkdir -p "$dir$2" && mount "${@:3}" "$1" "$dir$2" && mounted+=("$dir$2"); }
mnt /proc /proc --bind && mnt /sys /sys --rbind && mnt /dev /dev --rbind && mnt tmpfs /run -t tmpfs || exit 1

configure_args=""
(($#)) && configure_args=$(printf '%q ' "$@")
status=0
chroot "$dir" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    /bin/bash -c "set -e; cd /src
        scripts/install-deps.sh build linux tests install
        echo \"debian-check: the packages took \$SECONDS s\" >&2
        cmake --preset linux $configure_args >/dev/null
        cmake --build --preset linux -j $jobs
        echo \"debian-check: with the build \$SECONDS s\" >&2
        ctest --preset linux -j $jobs --label-exclude '$label_exclude' --output-junit /src/build/debian-check.xml" &
chroot_pid=$!
wait "$chroot_pid" || status=$?
chroot_pid=""
if [[ -f $dir/src/build/debian-check.xml ]]; then
    mkdir -p "$(dirname "$report")"
    cp "$dir/src/build/debian-check.xml" "$report"
fi
exit "$status"
