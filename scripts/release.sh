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
#   build/release/kestrel_VERSION-1.dsc, kestrel_VERSION.orig.tar.gz,
#                 kestrel_VERSION-1.debian.tar.xz        (the source package)
#   build/release/kestrel_VERSION-1~deb12u1_amd64.deb, _arm64.deb, _armhf.deb
#                                                        (Debian 12)
#   build/release/kestrel_VERSION-1~deb13u1_amd64.deb, _arm64.deb, _armhf.deb
#                                                        (Debian 13)
#   build/release/apt/                     (the apt repository of the packages)
#   build/release/kestrel-archive-keyring.gpg   (its public key, when signed)
#   build/release/SHA256SUMS
#
# VERSION is the project's version in the top CMakeLists.txt. Each archive
# holds one flat folder with the programs, "Kestrel Help.txt", the sample
# setup file and the sample log it names, as `cmake --install` lays them out
# (on Linux its component "portable"); a zip holds that folder's files at
# its top, as Windows' Extract All makes the folder. The Debian packages are
# built from the source package in debian/, for Debian 12 and 13 each in a
# fresh root of that release (scripts/debian-packages.sh), and make the apt
# repository (scripts/make-apt-repo.sh: dists/bookworm and dists/trixie,
# signed with the key that KESTREL_SIGNING_KEY names, unsigned without it).
# The Windows installer holds the files of the Windows archive
# (scripts/make_msi.py, dist/windows/kestrel.wxs); the 64-bit and the 32-bit
# installer are one product to Windows, either replacing the other.
#
# Two runs from the same commit give the same bytes, wherever the tree is:
# the sources are taken from the commit (git archive), not from the working
# tree, and built in fresh folders of their own; build paths are mapped out
# of the binaries, the Windows program carries no link time, and the
# archives have sorted entries and the commit's date on every one
# (SOURCE_DATE_EPOCH); the installer's codes are derived from the version
# and its bytes, its times are the commit's. (The apt repository's
# signatures, when it is signed, carry the time they were made.)
#
#   scripts/release.sh [--work DIR] [--out DIR] [--debian SUITE:ARCH...]
#
# --work: the folder for the sources and builds (default build/release-work,
# emptied first if an earlier run made it); --out: where the archives go
# (default build/release; other files there are left alone); --debian: only
# these of the six Debian packages (bookworm:amd64 trixie:armhf ...; one
# argument, separated by blanks), as the reproducibility test's second run
# builds them. KESTREL_RELEASE_JOBS: parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build/release-work
out=$root/build/release
debian_builds=()
while (($#)); do
    case $1 in
        --work) work=$(realpath -m "$2"); shift 2 ;;
        --out) out=$(realpath -m "$2"); shift 2 ;;
        --debian) read -r -a debian_builds <<<"$2"; shift 2 ;;
        *) echo "usage: scripts/release.sh [--work DIR] [--out DIR] [--debian SUITE:ARCH...]" >&2; exit 2 ;;
    esac
done
jobs=${KESTREL_RELEASE_JOBS:-$(nproc)}
export KESTREL_RELEASE_JOBS=$jobs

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

# stage_pi_linux PRESET FOLDER_ARCH DEB_ARCH: the Raspberry Pi folder
# kestrel-VERSION-linux-FOLDER_ARCH from a cross preset (cmake/linux-*.cmake),
# laid out as the x86-64 one. Only the two programs are built: the tests
# run in test.sh's pi stage.
stage_pi_linux() {
    local preset=$1 folder=kestrel-$version-linux-$2
    (cd "$src" && cmake --preset "$preset" -B "$work/$preset" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map") >/dev/null
    cmake --build "$work/$preset" -j "$jobs" --target kestrel kestrel-render
    cmake --install "$work/$preset" --component portable --prefix "$work/stage/$folder" --strip >/dev/null
}
pi64=kestrel-$version-linux-aarch64
pi32=kestrel-$version-linux-armhf

rm -rf "$out"/kestrel-*-windows-x64.zip "$out"/kestrel-*-windows-x64.msi "$out"/kestrel-*-windows-x86.zip "$out"/kestrel-*-windows-x86.msi \
    "$out"/kestrel-*-linux-*.tar.gz "$out"/kestrel_* "$out/kestrel-archive-keyring.gpg" "$out/apt" "$out/SHA256SUMS"
stage_pi_linux linux-aarch64 aarch64
stage_pi_linux linux-armhf armhf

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

# The source package and the Debian packages, and the apt repository of them.
scripts/debian-packages.sh "$commit" "$work/debian" "$out" "${debian_builds[@]}"
mapfile -t debs < <(cd "$out" && ls kestrel_*.deb)
mapfile -t debian_sources < <(cd "$out" && ls kestrel_*.dsc kestrel_*.orig.tar.gz kestrel_*.debian.tar.xz)
scripts/make-apt-repo.sh "$out/apt" "$out/kestrel-archive-keyring.gpg" "${debs[@]/#/$out/}"
keyring=()
[[ ! -f $out/kestrel-archive-keyring.gpg ]] || keyring=(kestrel-archive-keyring.gpg)
for folder in "$windows" "$windows32"; do
    python3 "$src/scripts/pack_release.py" zip "$work/stage/$folder" "$out/$folder.zip"
    python3 "$src/scripts/make_msi.py" "$work/stage/$folder" "$version" "$out/$folder.msi"
done
for folder in "$linux" "$pi64" "$pi32" "$pi6"; do
    python3 "$src/scripts/pack_release.py" tar.gz "$work/stage/$folder" "$out/$folder.tar.gz"
done
(cd "$out" && sha256sum "$windows.msi" "$windows.zip" "$windows32.msi" "$windows32.zip" "$linux.tar.gz" "$pi64.tar.gz" "$pi32.tar.gz" "$pi6.tar.gz" \
    "${debian_sources[@]}" "${debs[@]}" "${keyring[@]}" >SHA256SUMS)

echo "release: in $out:" >&2
(cd "$out" && cat SHA256SUMS) >&2
