#!/usr/bin/env bash
# What the release archives hold: their checksums; the project's version in
# their names and in kestrel.exe's version information; kestrel.exe's
# icon, the one in dist/; beside the programs, the files of dist/ unchanged
# (help, sample setup file, the sample log it names; in the Linux archive
# the Linux help, the icon's PNG, the web page and install-desktop-entry.sh)
# and nothing else.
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
[[ $(cut -d' ' -f3 "$RELEASE_DIR/SHA256SUMS" | sort | tr '\n' ' ') == "$linux.tar.gz $windows.zip " ]] ||
    fail "SHA256SUMS does not list $windows.zip and $linux.tar.gz"

unzip -q "$RELEASE_DIR/$windows.zip" -d "$work"
tar -xzf "$RELEASE_DIR/$linux.tar.gz" -C "$work"
listing=$(cd "$work/$windows" && find . -mindepth 1 | sort | tr '\n' '|')
[[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./kestrel.exe|./spots.log|" ]] ||
    fail "the Windows zip holds: $listing"
listing=$(cd "$work/$linux" && find . -mindepth 1 | sort | tr '\n' '|')
[[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./install-desktop-entry.sh|./kestrel|./kestrel-render|./kestrel.png|./spots.log|./web|./web/index.html|" ]] ||
    fail "the Linux archive holds: $listing"
for name in "Kestrel Help.txt" KestrelUS003.set spots.log; do
    cmp -s "$source_dir/dist/$name" "$work/$windows/$name" || fail "$windows/$name is not dist/$name"
done
for pair in "Kestrel Help.txt:linux/Kestrel Help.txt" KestrelUS003.set:KestrelUS003.set spots.log:spots.log \
    kestrel.png:kestrel.png web/index.html:web/index.html install-desktop-entry.sh:linux/install-desktop-entry.sh; do
    cmp -s "$source_dir/dist/${pair#*:}" "$work/$linux/${pair%%:*}" || fail "$linux/${pair%%:*} is not dist/${pair#*:}"
done
for name in kestrel kestrel-render install-desktop-entry.sh; do
    [[ -x $work/$linux/$name ]] || fail "$linux/$name is not executable"
done
log "both archives hold the programs and the files of dist/"

python3 "$support/exe_resources.py" "$work/$windows/kestrel.exe" "$source_dir/dist/kestrel.ico" "$version" ||
    fail "kestrel.exe's icon or version information is wrong"
log "PASS"
