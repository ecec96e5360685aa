#!/usr/bin/env bash
# What the release archives hold: their checksums; the project's version in
# their names and in kestrel.exe's version information; kestrel.exe's
# icon, the one in dist/; beside the programs, the files of dist/ unchanged
# (help, sample setup file, the sample log it names, the copyright file; in the Linux archives
# the Linux help, the icon's PNG, the web page and install-desktop-entry.sh)
# and nothing else; each Linux program built for its archive's processor
# (x86-64, 64-bit ARM, 32-bit ARM with hard float), in the archives and in
# the Debian packages alike.
#
# Environment: RELEASE_DIR, the folder of the archives.
set -euo pipefail
: "${RELEASE_DIR:?}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
support=$source_dir/tests/support
log() { echo "[$(date +%T)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$RELEASE_DIR" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the archives"
version=$(sed -n 's/^project(Kestrel VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
windows=kestrel-$version-windows-x64
linux=kestrel-$version-linux-x86_64
pi64=kestrel-$version-linux-aarch64
pi32=kestrel-$version-linux-armhf
debs=(kestrel_${version}_amd64.deb kestrel_${version}_arm64.deb kestrel_${version}_armhf.deb)
expected=$(printf '%s\n' "$windows.zip" "$linux.tar.gz" "$pi64.tar.gz" "$pi32.tar.gz" "${debs[@]}" | sort | tr '\n' ' ')
[[ $(cut -d' ' -f3 "$RELEASE_DIR/SHA256SUMS" | sort | tr '\n' ' ') == "$expected" ]] ||
    fail "SHA256SUMS does not list exactly: $expected"

unzip -q "$RELEASE_DIR/$windows.zip" -d "$work"
for folder in "$linux" "$pi64" "$pi32"; do
    tar -xzf "$RELEASE_DIR/$folder.tar.gz" -C "$work"
done
listing=$(cd "$work/$windows" && find . -mindepth 1 | sort | tr '\n' '|')
[[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./copyright|./kestrel.exe|./spots.log|" ]] ||
    fail "the Windows zip holds: $listing"
for name in "Kestrel Help.txt" KestrelUS003.set spots.log copyright; do
    cmp -s "$source_dir/dist/$name" "$work/$windows/$name" || fail "$windows/$name is not dist/$name"
done
# elf_machine FILE: the Machine line of the program's ELF header, with the
# ARM float ABI where it has one.
elf_machine() {
    local header
    header=$(readelf -h "$1") || return 1
    sed -n 's/^ *Machine: *//p' <<<"$header"
    grep -o 'hard-float ABI' <<<"$header" || true
}
# machine_of ARCH: what elf_machine says of a program built for ARCH.
machine_of() {
    case $1 in
        x86_64|amd64) echo "Advanced Micro Devices X86-64" ;;
        aarch64|arm64) echo "AArch64" ;;
        armhf) printf 'ARM\nhard-float ABI\n' ;;
    esac
}
for folder in "$linux" "$pi64" "$pi32"; do
    listing=$(cd "$work/$folder" && find . -mindepth 1 | sort | tr '\n' '|')
    [[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./copyright|./install-desktop-entry.sh|./kestrel|./kestrel-render|./kestrel.png|./spots.log|./web|./web/index.html|" ]] ||
        fail "$folder holds: $listing"
    for pair in "Kestrel Help.txt:linux/Kestrel Help.txt" KestrelUS003.set:KestrelUS003.set spots.log:spots.log copyright:copyright \
        kestrel.png:kestrel.png web/index.html:web/index.html install-desktop-entry.sh:linux/install-desktop-entry.sh; do
        cmp -s "$source_dir/dist/${pair#*:}" "$work/$folder/${pair%%:*}" || fail "$folder/${pair%%:*} is not dist/${pair#*:}"
    done
    for name in kestrel kestrel-render install-desktop-entry.sh; do
        [[ -x $work/$folder/$name ]] || fail "$folder/$name is not executable"
    done
    machine=$(machine_of "${folder##*-linux-}")
    for program in kestrel kestrel-render; do
        got=$(elf_machine "$work/$folder/$program") || fail "$folder/$program is not an ELF program"
        [[ $got == "$machine" ]] || fail "$folder/$program is built for \"$got\", not \"$machine\""
    done
done
log "all archives hold the programs, built for their processors, and the files of dist/"

# Each package: the programs in /usr/bin, built for its architecture, the
# samples in /usr/share/kestrel, the desktop entry, icon, manual pages,
# documentation and user service.
for deb in "${debs[@]}"; do
    arch=${deb##*_}
    arch=${arch%.deb}
    [[ $(dpkg-deb -f "$RELEASE_DIR/$deb" Architecture) == "$arch" ]] || fail "$deb is not for $arch"
    dpkg-deb -x "$RELEASE_DIR/$deb" "$work/deb-$arch"
    [[ $(dpkg-deb -f "$RELEASE_DIR/$deb" Version) == "$version" ]] || fail "$deb has version $(dpkg-deb -f "$RELEASE_DIR/$deb" Version)"
    depends=$(dpkg-deb -f "$RELEASE_DIR/$deb" Depends)
    for needed in libqt6widgets6 qt6-qpa-plugins xdg-utils libc6; do
        [[ $depends == *"$needed"* ]] || fail "$deb does not depend on $needed: $depends"
    done
    for path in usr/bin/kestrel usr/bin/kestrel-render; do
        [[ -x $work/deb-$arch/$path ]] || fail "$deb holds no program $path"
    done
    for name in "Kestrel Help.txt" KestrelUS003.set spots.log web/index.html; do
        [[ -f "$work/deb-$arch/usr/share/kestrel/$name" ]] || fail "$deb holds no usr/share/kestrel/$name"
    done
    cmp -s "$source_dir/dist/KestrelUS003.set" "$work/deb-$arch/usr/share/kestrel/KestrelUS003.set" || fail "the package's setup file is not dist/'s"
    cmp -s "$source_dir/dist/spots.log" "$work/deb-$arch/usr/share/kestrel/spots.log" || fail "the package's sample log is not dist/'s"
    for path in usr/share/applications/kestrel.desktop usr/share/man/man1/kestrel.1.gz usr/share/man/man1/kestrel-render.1.gz \
        usr/share/doc/kestrel/copyright usr/share/doc/kestrel/changelog.gz usr/lib/systemd/user/kestrel-chart.service; do
        [[ -f $work/deb-$arch/$path ]] || fail "$deb holds no $path"
    done
    [[ -n $(find "$work/deb-$arch/usr/share/icons/hicolor" -name kestrel.png) ]] || fail "$deb holds no hicolor kestrel.png"
    grep -qx 'Exec=kestrel' "$work/deb-$arch/usr/share/applications/kestrel.desktop" || fail "the package's desktop entry does not start kestrel"
    for program in kestrel kestrel-render; do
        got=$(elf_machine "$work/deb-$arch/usr/bin/$program") || fail "$deb: $program is not an ELF program"
        [[ $got == "$(machine_of "$arch")" ]] || fail "$deb: $program is built for \"$got\""
    done
done
log "the packages hold the programs, built for their architectures, samples, desktop entry, icon, manual pages, documentation and service"

python3 "$support/exe_resources.py" "$work/$windows/kestrel.exe" "$source_dir/dist/kestrel.ico" "$version" ||
    fail "kestrel.exe's icon or version information is wrong"
log "PASS"
