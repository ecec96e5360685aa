#!/usr/bin/env bash
# The Debian packages of a commit, from the source package in debian/:
#
#   scripts/debian-packages.sh COMMIT WORK OUT [SUITE:ARCH...]
#
# builds the source package once (OUT/kestrel_VERSION.orig.tar.gz from
# `git archive` of COMMIT without debian/, kestrel_VERSION-1.debian.tar.xz
# and kestrel_VERSION-1.dsc), then, for Debian 12 (bookworm) and 13 (trixie)
# each, in a fresh root of that release made from the mirror
# (scripts/debian-root.sh): the amd64 package natively and the arm64 and
# armhf packages cross-built (dpkg-buildpackage --host-arch, with that
# release's cross compilers and multiarch build dependencies). Each release's
# build gets a changelog entry of its own, VERSION-1~deb12u1 or
# VERSION-1~deb13u1: the Debian 13 build sorts above the Debian 12 one (an
# upgraded system moves to it), both below a VERSION-1 of Debian itself.
# lintian then checks the source package and every binary package in each
# release's root: any tag that is not overridden (debian/*lintian-overrides)
# fails the build.
#
# The packages go to OUT as kestrel_VERSION-1~debNNu1_ARCH.deb. SUITE:ARCH
# words (bookworm:amd64 trixie:armhf ...) build only those; default: all six.
# The builds run with SOURCE_DATE_EPOCH as the caller sets it and the
# nocheck profile (the tests run in scripts/test.sh; a rebuild of the .dsc
# runs dh_auto_test). WORK holds the roots (emptied by the caller).
# Environment: KESTREL_RELEASE_JOBS, the builds' parallel jobs (nproc);
# KESTREL_APT_CACHE, a folder for the packages apt downloads into the roots,
# kept for later roots (default WORK/apt-cache, shared by this run's
# roots only): the roots stay fresh, only the downloads are saved.
set -euo pipefail
commit=${1:?usage: debian-packages.sh COMMIT WORK OUT [SUITE:ARCH...]}
work=$(realpath -m "${2:?}") out=$(realpath -m "${3:?}")
shift 3
cd "$(dirname "$0")/.."
root_tool=$PWD/scripts/debian-root.sh
: "${SOURCE_DATE_EPOCH:?}"
jobs=${KESTREL_RELEASE_JOBS:-$(nproc)}
wanted=("$@")
((${#wanted[@]})) || wanted=(bookworm:amd64 bookworm:arm64 bookworm:armhf trixie:amd64 trixie:arm64 trixie:armhf)
log() { echo "debian-packages: $*" >&2; }

version=$(git show "$commit:CMakeLists.txt" | sed -n 's/^project(Kestrel VERSION \([0-9][0-9.]*\).*/\1/p')
revision=$(git show "$commit:debian/changelog" | sed -n '1s/^kestrel (\(.*\)) .*/\1/p')
[[ $revision == "$version"-* ]] || { log "debian/changelog's $revision is not of version $version"; exit 1; }

# The source package. The upstream tarball is the commit without its
# packaging, as Debian keeps them apart; debian/ goes into the Debian
# tarball, whose files dpkg-source dates no later than SOURCE_DATE_EPOCH.
mkdir -p "$work/source" "$out"
orig=kestrel_$version.orig.tar.gz
git archive --format=tar --prefix="kestrel-$version/" "$commit" -- . ':(exclude)debian' | gzip -9n >"$work/source/$orig"
tar -xzf "$work/source/$orig" -C "$work/source"
git archive --format=tar "$commit" debian | tar -x -C "$work/source/kestrel-$version"
(cd "$work/source" && dpkg-source --build "kestrel-$version" >/dev/null)
dsc=kestrel_$revision.dsc
source_files=("$orig" "kestrel_$revision.debian.tar.xz" "$dsc")
log "source package $dsc"

# build_in_root SUITE TAG ARCH...: the packages of one release in a fresh root.
build_in_root() {
    local suite=$1 tag=$2
    shift 2
    local root=$work/root-$suite arches="$*"
    log "$suite: a fresh root for $arches"
    "$root_tool" make "$suite" "$root" dpkg-dev
    mkdir -p "$root/build/source"
    (cd "$work/source" && cp "${source_files[@]}" "$root/build/source/")
    # The changelog entry of this release's build, dated by the commit.
    local entry
    entry=$(printf 'kestrel (%s) %s; urgency=medium\n\n  * Built for Debian %s (%s).\n\n -- %s  %s\n' \
        "$revision~${tag}u1" "$suite" "${tag#deb}" "$suite" \
        "$(sed -n 's/^Maintainer: //p' "$work/source/kestrel-$version/debian/control")" \
        "$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")")
    printf '%s\n\n' "$entry" >"$root/build/changelog-entry"
    # The Standards-Version is Debian 13's; Debian 12's lintian knows its
    # own policy only (4.6.2) and calls any later one too new.
    local lintian_args=""
    [[ $suite == bookworm ]] && lintian_args="--suppress-tags newer-standards-version"
    cat >"$root/build/build.sh" <<SCRIPT
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -q -o APT::Install-Recommends=false -o Dpkg::Use-Pty=false "\$@"; }
native=\$(dpkg --print-architecture)
for arch in $arches; do
    [[ \$arch == "\$native" ]] || dpkg --add-architecture "\$arch"
done
apt_get update >/dev/null
for arch in $arches; do
    tree=/build/\$arch/kestrel-$version
    mkdir -p /build/\$arch
    dpkg-source --no-check -x /build/source/$dsc "\$tree" >/dev/null
    cat /build/changelog-entry "\$tree/debian/changelog" >"\$tree/debian/changelog.new"
    mv "\$tree/debian/changelog.new" "\$tree/debian/changelog"
    if [[ \$arch == "\$native" ]]; then
        apt_get build-dep -y -P nocheck "\$tree" >/build/\$arch/build-deps.log
        (cd "\$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -B --build-profiles=nocheck) >/build/\$arch/build.log 2>&1 ||
            { tail -n 60 /build/\$arch/build.log >&2; exit 1; }
    else
        apt_get install -y crossbuild-essential-\$arch >/build/\$arch/build-deps.log
        apt_get build-dep -y -a \$arch -P cross,nocheck "\$tree" >>/build/\$arch/build-deps.log
        (cd "\$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -B --host-arch=\$arch --build-profiles=cross,nocheck) >/build/\$arch/build.log 2>&1 ||
            { tail -n 60 /build/\$arch/build.log >&2; exit 1; }
    fi
    echo "built /build/\$arch/kestrel_$revision~${tag}u1_\$arch.deb" >&2
done
# lintian on the source package and every binary package: every tag it
# shows, info and pedantic too, fails the build unless overridden.
apt_get install -y lintian >/dev/null
debs=()
for arch in $arches; do debs+=(/build/\$arch/kestrel_$revision~${tag}u1_\$arch.deb); done
lintian --pedantic --display-info --fail-on error,warning,info,pedantic $lintian_args /build/source/$dsc "\${debs[@]}" >&2 || {
    echo "lintian finds fault on $suite" >&2
    exit 1
}
echo "lintian on $suite: clean" >&2
SCRIPT
    DEBIAN_ROOT_APT_CACHE=${KESTREL_APT_CACHE:-$work/apt-cache} "$root_tool" run "$root" "bash /build/build.sh"
    local arch
    for arch; do
        cp "$root/build/$arch/kestrel_$revision~${tag}u1_$arch.deb" "$out/"
    done
    # The root is not needed any more; its mounts went with the command.
    if findmnt -R "$root" >/dev/null 2>&1 || grep -q " $root/" /proc/mounts; then
        log "$root still has mounts; not removing it"
        return 1
    fi
    rm -rf "$root"
}

for suite_tag in bookworm:deb12 trixie:deb13; do
    suite=${suite_tag%%:*}
    arches=()
    for word in "${wanted[@]}"; do
        [[ $word == "$suite":* ]] && arches+=("${word#*:}")
    done
    ((${#arches[@]})) && build_in_root "$suite" "${suite_tag#*:}" "${arches[@]}"
done
(cd "$work/source" && cp "${source_files[@]}" "$out/")
