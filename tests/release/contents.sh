#!/usr/bin/env bash
# What the release archives hold: their checksums; the project's version in
# their names and in kestrel.exe's version information; kestrel.exe's
# icon, the one in dist/; beside the programs, the files of dist/ unchanged
# (help, sample setup file, the sample log it names; the icon's PNG and the
# web page in the Linux archives); each Linux program built for its
# archive's processor (x86-64, 64-bit ARM, 32-bit ARM with hard float).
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
[[ $(cut -d' ' -f3 "$RELEASE_DIR/SHA256SUMS" | sort | tr '\n' ' ') == "$pi64.tar.gz $pi32.tar.gz $linux.tar.gz $windows.zip " ]] ||
    fail "SHA256SUMS does not list $windows.zip, $linux.tar.gz, $pi64.tar.gz and $pi32.tar.gz"

unzip -q "$RELEASE_DIR/$windows.zip" -d "$work"
for folder in "$linux" "$pi64" "$pi32"; do
    tar -xzf "$RELEASE_DIR/$folder.tar.gz" -C "$work"
done
listing=$(cd "$work/$windows" && find . -mindepth 1 | sort | tr '\n' '|')
[[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./kestrel.exe|./spots.log|" ]] ||
    fail "the Windows zip holds: $listing"
for name in "Kestrel Help.txt" KestrelUS003.set spots.log; do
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
for folder in "$linux" "$pi64" "$pi32"; do
    for name in "Kestrel Help.txt" KestrelUS003.set spots.log kestrel.png web/index.html; do
        cmp -s "$source_dir/dist/$name" "$work/$folder/$name" || fail "$folder/$name is not dist/$name"
    done
    case $folder in
        "$linux") machine="Advanced Micro Devices X86-64" ;;
        "$pi64") machine="AArch64" ;;
        "$pi32") machine=$'ARM\nhard-float ABI' ;;
    esac
    for program in kestrel-render kestrel; do
        [[ $program == kestrel && ! -e $work/$folder/kestrel ]] && continue
        [[ -x $work/$folder/$program ]] || fail "$folder holds no program $program"
        got=$(elf_machine "$work/$folder/$program") || fail "$folder/$program is not an ELF program"
        [[ $got == "$machine" ]] || fail "$folder/$program is built for \"$got\", not \"$machine\""
    done
    if [[ -e $work/$folder/kestrel ]]; then
        grep -q '^Icon=.*kestrel' "$work/$folder/kestrel.desktop" || fail "$folder/kestrel.desktop names no kestrel icon"
    fi
done
log "all archives hold the programs, built for their processors, and the files of dist/"

python3 "$support/exe_resources.py" "$work/$windows/kestrel.exe" "$source_dir/dist/kestrel.ico" "$version" ||
    fail "kestrel.exe's icon or version information is wrong"
log "PASS"
