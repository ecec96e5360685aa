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
deb=kestrel_${version}_amd64.deb
[[ $(cut -d' ' -f3 "$RELEASE_DIR/SHA256SUMS" | sort | tr '\n' ' ') == "$linux.tar.gz $windows.zip $deb " ]] ||
    fail "SHA256SUMS does not list $windows.zip, $linux.tar.gz and $deb"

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

# The package: the programs in /usr/bin, the samples in /usr/share/kestrel,
# the desktop entry, icon, manual pages, documentation and user service.
dpkg-deb -x "$RELEASE_DIR/$deb" "$work/deb"
[[ $(dpkg-deb -f "$RELEASE_DIR/$deb" Version) == "$version" ]] || fail "$deb has version $(dpkg-deb -f "$RELEASE_DIR/$deb" Version)"
depends=$(dpkg-deb -f "$RELEASE_DIR/$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins xdg-utils libc6; do
    [[ $depends == *"$needed"* ]] || fail "$deb does not depend on $needed: $depends"
done
for path in usr/bin/kestrel usr/bin/kestrel-render; do
    [[ -x $work/deb/$path ]] || fail "$deb holds no program $path"
done
for name in "Kestrel Help.txt" KestrelUS003.set spots.log web/index.html; do
    [[ -f "$work/deb/usr/share/kestrel/$name" ]] || fail "$deb holds no usr/share/kestrel/$name"
done
cmp -s "$source_dir/dist/KestrelUS003.set" "$work/deb/usr/share/kestrel/KestrelUS003.set" || fail "the package's setup file is not dist/'s"
cmp -s "$source_dir/dist/spots.log" "$work/deb/usr/share/kestrel/spots.log" || fail "the package's sample log is not dist/'s"
for path in usr/share/applications/kestrel.desktop usr/share/man/man1/kestrel.1.gz usr/share/man/man1/kestrel-render.1.gz \
    usr/share/doc/kestrel/copyright usr/share/doc/kestrel/changelog.gz usr/lib/systemd/user/kestrel-chart.service; do
    [[ -f $work/deb/$path ]] || fail "$deb holds no $path"
done
[[ -n $(find "$work/deb/usr/share/icons/hicolor" -name kestrel.png) ]] || fail "$deb holds no hicolor kestrel.png"
grep -qx 'Exec=kestrel' "$work/deb/usr/share/applications/kestrel.desktop" || fail "the package's desktop entry does not start kestrel"
log "the package holds the programs, samples, desktop entry, icon, manual pages, documentation and service"

python3 "$support/exe_resources.py" "$work/$windows/kestrel.exe" "$source_dir/dist/kestrel.ico" "$version" ||
    fail "kestrel.exe's icon or version information is wrong"
log "PASS"
