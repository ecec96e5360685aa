#!/usr/bin/env bash
# Builds the release archives of the last commit:
#
#   build/release/kestrel-VERSION-windows-x64.msi        (the installer)
#   build/release/kestrel-VERSION-windows-x64.zip        (the portable folder)
#   build/release/kestrel-VERSION-windows-x86.msi, .zip  (32-bit Windows)
#   build/release/kestrel-VERSION-linux-x86_64.tar.gz
#   build/release/kestrel-VERSION-linux-aarch64.tar.gz   (Raspberry Pi OS 64-bit)
#   build/release/kestrel-VERSION-linux-armhf.tar.gz     (Raspberry Pi OS 32-bit)
#   build/release/kestrel-VERSION-linux-armv6.tar.gz     (Raspberry Pi Zero and Pi 1: the live chart)
#   build/release/kestrel_VERSION_amd64.deb, _arm64.deb, _armhf.deb
#   build/release/SHA256SUMS
#
# VERSION is the project's version in the top CMakeLists.txt. Each archive
# holds one flat folder with the programs, "Kestrel Help.txt", the sample
# setup file and the sample log it names, as `cmake --install` lays them out
# (on Linux its component "portable"); a zip holds that folder's files at
# its top, as Windows' Extract All makes the folder. The Debian package installs the
# programs into /usr, as a plain `cmake --install` lays them out (make_deb
# below). The Windows installer holds the files of the Windows archive
# (scripts/make_msi.py, dist/windows/kestrel.wxs); the 64-bit and the 32-bit
# installer are one product to Windows, either replacing the other.
#
# Two runs from the same commit give the same bytes, wherever the tree is:
# the sources are taken from the commit (git archive), not from the working
# tree, and built in fresh folders of their own; build paths are mapped out
# of the binaries, the Windows program carries no link time, and the
# archives have sorted entries and the commit's date on every one
# (SOURCE_DATE_EPOCH); the installer's codes are derived from the version
# and its bytes, its times are the commit's.
#
#   scripts/release.sh [--work DIR] [--out DIR]
#
# --work: the folder for the sources and builds (default build/release-work,
# emptied first if an earlier run made it); --out: where the archives go
# (default build/release; other files there are left alone).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build/release-work
out=$root/build/release
while (($#)); do
    case $1 in
        --work) work=$(realpath -m "$2"); shift 2 ;;
        --out) out=$(realpath -m "$2"); shift 2 ;;
        *) echo "usage: scripts/release.sh [--work DIR] [--out DIR]" >&2; exit 2 ;;
    esac
done
jobs=$(nproc)

scripts/install-deps.sh

commit=$(git rev-parse HEAD)
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "release: the working tree has changes that are not committed; the archives are built from commit $commit without them" >&2
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH

# The work folder is emptied: only one that an earlier run made (it holds
# the mark) or an empty one, never a folder named by mistake.
if [[ -d $work && ! -e $work/.kestrel-release-work && -n $(ls -A "$work") ]]; then
    echo "release: $work is not empty and was not made by scripts/release.sh; not touching it" >&2
    exit 1
fi
rm -rf "$work"
mkdir -p "$work/src" "$out"
touch "$work/.kestrel-release-work"
git archive --format=tar "$commit" | tar -x -C "$work/src"
src=$work/src
version=$(sed -n 's/^project(Kestrel VERSION \([0-9][0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[[ -n $version ]] || { echo "release: no project(Kestrel VERSION ...) line in CMakeLists.txt" >&2; exit 1; }
echo "release: Kestrel $version from commit $commit" >&2

# Paths of the work folder (sources and builds) become "." in file names
# that the compiler writes into the programs.
map="-ffile-prefix-map=$work/src/=./ -ffile-prefix-map=$work/="

# Windows: kestrel.exe with its icon and version information, 64-bit
# (preset win64) and 32-bit (preset win32).
windows=kestrel-$version-windows-x64
windows32=kestrel-$version-windows-x86
for preset in win64 win32; do
    (cd "$src" && cmake --preset "$preset" -B "$work/$preset" \
        -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map" \
        -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Wl,--no-insert-timestamp") >/dev/null
    cmake --build "$work/$preset" -j "$jobs"
done
cmake --install "$work/win64" --prefix "$work/stage/$windows" --strip >/dev/null
cmake --install "$work/win32" --prefix "$work/stage/$windows32" --strip >/dev/null

# Linux: the programs built by the linux preset, without the tests, laid
# out as the portable folder (dist/CMakeLists.txt). It names no path of its
# own: install-desktop-entry.sh in it writes a desktop entry for wherever
# the folder was unpacked.
(cd "$src" && cmake --preset linux -B "$work/linux" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map") >/dev/null
cmake --build "$work/linux" -j "$jobs"
linux=kestrel-$version-linux-x86_64
cmake --install "$work/linux" --component portable --prefix "$work/stage/$linux" --strip >/dev/null

# make_deb ARCH TREE: $out/kestrel_VERSION_ARCH.deb from TREE, the root of
# `DESTDIR=TREE cmake --install BUILD --prefix /usr --strip` of a build for
# ARCH (a Debian architecture: amd64, arm64, armhf). Adds the manual pages,
# the changelog and the user service of dist/linux; the dependencies come
# from the programs' libraries (dpkg-shlibdeps, which finds a foreign
# architecture's libraries when they are installed for it, multiarch).
# Every file gets the commit's date and a fixed mode, root owns them all.
debs=()
make_deb() {
    local arch=$1 tree=$2
    local root=$work/stage/deb-$arch meta=$work/deb-meta-$arch
    local name=kestrel_${version}_$arch.deb
    rm -rf "$root" "$meta"
    cp -a "$tree" "$root"
    [[ -x $root/usr/bin/kestrel && -x $root/usr/bin/kestrel-render ]] ||
        { echo "release: $tree has no usr/bin/kestrel and kestrel-render" >&2; return 1; }
    [[ -f $root/usr/share/doc/kestrel/copyright ]] ||
        { echo "release: $tree has no usr/share/doc/kestrel/copyright" >&2; return 1; }
    local page
    for page in kestrel.1 kestrel-render.1; do
        install -D -m 0644 "$src/dist/linux/$page" "$root/usr/share/man/man1/$page"
        gzip -9n "$root/usr/share/man/man1/$page"
    done
    install -D -m 0644 "$src/dist/linux/kestrel-chart.service" "$root/usr/lib/systemd/user/kestrel-chart.service"
    # A native package's changelog: one entry for this version, dated by the commit.
    mkdir -p "$meta/debian"
    cp "$src/dist/linux/control" "$meta/debian/control"
    local maintainer
    maintainer=$(sed -n 's/^Maintainer: //p' "$meta/debian/control")
    printf 'kestrel (%s) unstable; urgency=medium\n\n  * Kestrel %s, from commit %s.\n\n -- %s  %s\n' \
        "$version" "$version" "$commit" "$maintainer" "$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")" \
        >"$meta/debian/changelog"
    cp "$meta/debian/changelog" "$root/usr/share/doc/kestrel/changelog"
    gzip -9n "$root/usr/share/doc/kestrel/changelog"
    (
        cd "$meta"
        export DEB_HOST_ARCH=$arch
        dpkg-shlibdeps -Tdebian/substvars -e"$root/usr/bin/kestrel" -e"$root/usr/bin/kestrel-render" 2>&1 |
            { grep -v 'binaries to analyze should already be installed in their package' >&2 || true; }
        mkdir -p "$root/DEBIAN"
        dpkg-gencontrol -pkestrel -DArchitecture="$arch" -Tdebian/substvars -P"$root" -fdebian/files
    )
    (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
    find "$root" -type d -exec chmod 0755 {} +
    find "$root" -type f -exec chmod 0644 {} +
    chmod 0755 "$root"/usr/bin/*
    find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$name" >/dev/null
    debs+=("$name")
}

# stage_pi_linux PRESET FOLDER_ARCH DEB_ARCH: the Raspberry Pi folder
# kestrel-VERSION-linux-FOLDER_ARCH from a cross preset (cmake/linux-*.cmake),
# laid out as the x86-64 one, and its Debian package. Only the two programs
# are built: the tests run in test.sh's pi stage.
stage_pi_linux() {
    local preset=$1 folder=kestrel-$version-linux-$2 arch=$3
    (cd "$src" && cmake --preset "$preset" -B "$work/$preset" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map") >/dev/null
    cmake --build "$work/$preset" -j "$jobs" --target kestrel kestrel-render
    cmake --install "$work/$preset" --component portable --prefix "$work/stage/$folder" --strip >/dev/null
    DESTDIR="$work/deb-tree-$arch" cmake --install "$work/$preset" --prefix /usr --strip >/dev/null
    make_deb "$arch" "$work/deb-tree-$arch"
}
pi64=kestrel-$version-linux-aarch64
pi32=kestrel-$version-linux-armhf

rm -f "$out"/kestrel-*-windows-x64.zip "$out"/kestrel-*-windows-x64.msi "$out"/kestrel-*-windows-x86.zip "$out"/kestrel-*-windows-x86.msi "$out"/kestrel-*-linux-*.tar.gz "$out"/kestrel_*.deb "$out/SHA256SUMS"
DESTDIR="$work/deb-tree-amd64" cmake --install "$work/linux" --prefix /usr --strip >/dev/null
make_deb amd64 "$work/deb-tree-amd64"
stage_pi_linux linux-aarch64 aarch64 arm64
stage_pi_linux linux-armhf armhf armhf

# The Raspberry Pi Zero and Pi 1 (ARMv6, which the armhf programs do not
# run on): kestrel-render alone, static (preset linux-armv6), laid out as an
# installed tree, bin/ and share/kestrel/, so that --user-folder finds the
# samples beside it, with the user service's unit and
# install-chart-service.sh, which sets the service up from wherever the
# folder was unpacked. The path map goes in by CFLAGS and CXXFLAGS, which
# CMake puts before the toolchain's own flags (the processor's), where
# CMAKE_C_FLAGS given on the command line would take their place.
pi6=kestrel-$version-linux-armv6
(cd "$src" && CFLAGS="$map" CXXFLAGS="$map" cmake --preset linux-armv6 -B "$work/linux-armv6" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF) >/dev/null
cmake --build "$work/linux-armv6" -j "$jobs" --target kestrel-render
cmake --install "$work/linux-armv6" --prefix "$work/stage/$pi6" --strip >/dev/null
install -m 0644 "$src/dist/linux/kestrel-chart.service" "$work/stage/$pi6/kestrel-chart.service"
install -m 0755 "$src/dist/linux/install-chart-service.sh" "$work/stage/$pi6/install-chart-service.sh"

for folder in "$windows" "$windows32"; do
    python3 "$src/scripts/pack_release.py" zip "$work/stage/$folder" "$out/$folder.zip"
    python3 "$src/scripts/make_msi.py" "$work/stage/$folder" "$version" "$out/$folder.msi"
done
for folder in "$linux" "$pi64" "$pi32" "$pi6"; do
    python3 "$src/scripts/pack_release.py" tar.gz "$work/stage/$folder" "$out/$folder.tar.gz"
done
(cd "$out" && sha256sum "$windows.msi" "$windows.zip" "$windows32.msi" "$windows32.zip" "$linux.tar.gz" "$pi64.tar.gz" "$pi32.tar.gz" "$pi6.tar.gz" "${debs[@]}" >SHA256SUMS)

echo "release: in $out:" >&2
(cd "$out" && cat SHA256SUMS) >&2
