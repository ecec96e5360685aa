#!/usr/bin/env bash
# The release's .dsc alone, as a distribution takes it, rebuilt in a fresh
# Debian 13 root made from the mirror: dpkg-source -x, the build
# dependencies from its debian/control (apt-get build-dep), then
# dpkg-buildpackage -us -uc -b, which runs dh_auto_test (the GoogleTest
# suites); the package it makes holds the same files as the release's
# Debian 13 amd64 package, and its programs are the same bytes (the
# release builds with nocheck, in the same path of a root of its own: the
# reproducibility of the native build).
#
# Environment: RELEASE_DIR, the release's folder; DEBIAN_TEST_BUILD, a
# folder for the root (made afresh, removed when the test passes);
# KESTREL_APT_CACHE (optional), apt's downloads kept between roots;
# KESTREL_RELEASE_JOBS, the build's parallel jobs (default 4).
set -euo pipefail
: "${RELEASE_DIR:?}" "${DEBIAN_TEST_BUILD:?}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/support/processes.sh"
(($(id -u) == 0)) || fail "needs root for the root's mounts and chroot"
dsc=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel_*.dsc' -print -quit)
[[ -n $dsc ]] || fail "no .dsc in $RELEASE_DIR"
released=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel_*~deb13u1_amd64.deb' -print -quit)
[[ -n $released ]] || fail "no Debian 13 amd64 package in $RELEASE_DIR"
upstream=$(basename "$dsc" .dsc)
upstream=${upstream#kestrel_}
upstream=${upstream%-*}
work=$DEBIAN_TEST_BUILD/rebuild
root=$work/root
rm -rf "$work"
mkdir -p "$work"
rebuild_cleanup() {
    local status=$?
    if ((status == 0)) && ! grep -q " $root/" /proc/mounts; then rm -rf "$work"; else log "kept $work"; fi
    exit "$status"
}
trap rebuild_cleanup EXIT

"$source_dir/scripts/debian-root.sh" make trixie "$root" dpkg-dev
mkdir -p "$root/build"
# The files the .dsc names, and nothing else of the release.
files=$(awk '/^Files:/ {on = 1; next} /^[^ ]/ {on = 0} on {print $3}' "$dsc")
for name in $(basename "$dsc") $files; do cp "$RELEASE_DIR/$name" "$root/build/"; done
DEBIAN_ROOT_APT_CACHE=${KESTREL_APT_CACHE:-} "$source_dir/scripts/debian-root.sh" run "$root" "set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
# Where the release builds its amd64 package (scripts/debian-packages.sh).
mkdir -p /build/amd64 && cd /build/amd64
dpkg-source -x ../$(basename "$dsc") kestrel-$upstream >/dev/null
apt-get -q update >/dev/null
apt-get -q build-dep -y --no-install-recommends ./kestrel-$upstream >/build/build-deps.log
cd kestrel-$upstream && DEB_BUILD_OPTIONS=parallel=${KESTREL_RELEASE_JOBS:-4} dpkg-buildpackage -us -uc -b >/build/build.log 2>&1 ||
    { tail -n 80 /build/build.log >&2; exit 1; }
grep -E '^[0-9]+% tests passed|tests failed out of' /build/build.log >&2" || fail "the .dsc does not rebuild in a fresh Debian 13 root"
grep -q 'dh_auto_test' "$root/build/build.log" || fail "the rebuild ran no dh_auto_test"
grep -q -E '^100% tests passed, 0 tests failed out of [1-9]' "$root/build/build.log" || fail "dh_auto_test ran no test"
rebuilt=$(find "$root/build/amd64" -maxdepth 1 -name 'kestrel_*_amd64.deb' -print -quit)
[[ -n $rebuilt ]] || fail "the rebuild made no amd64 package"
listing() { dpkg-deb -c "$1" | awk '{print $1, $6}' | sort; }
diff <(listing "$released") <(listing "$rebuilt") >&2 || fail "the rebuilt package holds other files than the release's"
log "the .dsc alone rebuilds in Debian 13, its tests pass, and it holds the release's files"
# The programs are the release's bytes: the same compiler and flags with
# or without the tests, and the same build path in both roots.
dpkg-deb -x "$released" "$work/released"
dpkg-deb -x "$rebuilt" "$work/rebuilt"
for program in usr/bin/kestrel usr/bin/kestrel-render; do
    cmp "$work/released/$program" "$work/rebuilt/$program" >&2 || fail "the rebuilt $program is not the release's"
done
log "its programs are the release's bytes"
log "PASS"
