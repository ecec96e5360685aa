#!/usr/bin/env bash
# What `cmake --install` lays out on Linux (dist/CMakeLists.txt), both ways:
#
# - the system's places, under a prefix with a blank in it: the programs in
#   bin/, the desktop entry, the icon at every size of the theme, the
#   samples, the help file and the web page under share/kestrel/, the
#   copyright file; nothing else. The installed programs answer --version
#   (kestrel also --help, and refuses other arguments) without a display,
#   and the installed kestrel-render draws the installed samples without a
#   report;
# - the portable folder (component "portable"), flat, ready to tar, with the
#   copyright file; its
#   install-desktop-entry.sh, run in the folder after it was moved to a
#   path full of characters that need quoting, writes an entry into
#   $HOME/.local/share/applications (or $XDG_DATA_HOME/applications) that
#   a desktop reads as starting that folder's kestrel there, with its icon;
#   --remove takes it away.
#
# Usage: check_install.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
scratch=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
entry_reader=$source_dir/tests/support/desktop_entry.py
# The reader needs the standard library only: the system's interpreter
# starts fastest (a version manager's shim can take seconds a call).
if [[ -x /usr/bin/python3 ]]; then python=/usr/bin/python3; else python=python3; fi
source "$source_dir/tests/support/scratch.sh"
use_scratch "$scratch"
listing() { (cd "$1" && find . -mindepth 1 -type f -printf '%P\n' | LC_ALL=C sort); }
version=$(sed -n 's/^project(Kestrel VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || fail "no version in CMakeLists.txt"
# Prints what `$1 --version` prints without a display; fails when it fails.
version_of() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" --version </dev/null || fail "$1 --version: status $?"
}
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/install-deps.sh installs desktop-file-utils)"
# PNG size from its header: width and height.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

# The system's places.
prefix="$scratch/usr local"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
sizes=(16 32 48 64 128 256)
expected="bin/kestrel
bin/kestrel-render
share/applications/kestrel.desktop
share/doc/kestrel/copyright
$(for n in "${sizes[@]}"; do echo "share/icons/hicolor/${n}x$n/apps/kestrel.png"; done | LC_ALL=C sort)
share/kestrel/Kestrel Help.txt
share/kestrel/KestrelUS003.set
share/kestrel/spots.log
share/kestrel/web/index.html
share/metainfo/org.example.kestrel.metainfo.xml"
actual=$(listing "$prefix")
[[ $actual == "$expected" ]] || fail "the install holds:"$'\n'"$actual"$'\n'"not:"$'\n'"$expected"
[[ -x $prefix/bin/kestrel && -x $prefix/bin/kestrel-render ]] || fail "the programs are not executable"
for pair in "share/kestrel/Kestrel Help.txt:linux/Kestrel Help.txt" share/kestrel/KestrelUS003.set:KestrelUS003.set \
    share/kestrel/spots.log:spots.log share/kestrel/web/index.html:web/index.html share/doc/kestrel/copyright:copyright \
    share/applications/kestrel.desktop:linux/kestrel.desktop \
    share/metainfo/org.example.kestrel.metainfo.xml:linux/org.example.kestrel.metainfo.xml; do
    cmp -s "$prefix/${pair%%:*}" "$source_dir/dist/${pair#*:}" || fail "${pair%%:*} is not dist/${pair#*:}"
done
for n in "${sizes[@]}"; do
    icon=$prefix/share/icons/hicolor/${n}x$n/apps/kestrel.png
    cmp -s "$icon" "$source_dir/dist/icons/kestrel-$n.png" || fail "$icon is not dist/icons/kestrel-$n.png"
    [[ $(png_size "$icon") == "${n}x$n" ]] || fail "$icon is $(png_size "$icon") pixels, not ${n}x$n"
done
entry=$prefix/share/applications/kestrel.desktop
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
exec_args=()
mapfile -d '' exec_args < <("$python" "$entry_reader" "$entry" Exec) || fail "Exec cannot be read"
[[ ${exec_args[*]} == kestrel && ${#exec_args[@]} == 1 ]] || fail "Exec is not the plain command kestrel: ${exec_args[*]}"
[[ $("$python" "$entry_reader" "$entry" Icon) == kestrel ]] || fail "Icon is not the theme's name kestrel"
! grep -q '^Path=' "$entry" || fail "the installed entry names a working folder"
[[ $(version_of "$prefix/bin/kestrel") == "kestrel $version" ]] || fail "kestrel --version does not print 'kestrel $version'"
[[ $(version_of "$prefix/bin/kestrel-render") == "kestrel-render $version" ]] ||
    fail "kestrel-render --version does not print 'kestrel-render $version'"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kestrel" --help) || fail "kestrel --help: status $?"
[[ $help == "usage: kestrel [--help | --version]"* ]] || fail "kestrel --help prints: $help"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kestrel" --bogus >/dev/null 2>&1 || status=$?
((status == 2)) || fail "kestrel --bogus ends with status $status, not 2"
"$prefix/bin/kestrel-render" "$prefix/share/kestrel" "$scratch/samples.png" || fail "the installed samples draw with a report"
echo "install: $prefix holds the programs, the desktop entry, the icons, the samples and the copyright file"

# The portable folder.
portable="$scratch/portable"
cmake --install "$build" --component portable --prefix "$portable" >"$scratch/install-portable.log"
expected="Kestrel Help.txt
KestrelUS003.set
copyright
install-desktop-entry.sh
kestrel
kestrel-render
kestrel.png
spots.log
web/index.html"
actual=$(listing "$portable")
[[ $actual == "$expected" ]] || fail "the portable folder holds:"$'\n'"$actual"$'\n'"not:"$'\n'"$expected"
[[ -x $portable/kestrel && -x $portable/kestrel-render && -x $portable/install-desktop-entry.sh ]] ||
    fail "the programs or install-desktop-entry.sh are not executable"
for pair in "Kestrel Help.txt:linux/Kestrel Help.txt" KestrelUS003.set:KestrelUS003.set spots.log:spots.log \
    web/index.html:web/index.html kestrel.png:kestrel.png copyright:copyright; do
    cmp -s "$portable/${pair%%:*}" "$source_dir/dist/${pair#*:}" || fail "${pair%%:*} is not dist/${pair#*:}"
done

# Unpacked somewhere awkward: blanks, quotes, a backslash, $, `, % and a
# field code's look-alike; not the folder it was installed to.
home=$scratch/home
mkdir -p "$home" "$scratch/unpacked"
folder="$scratch/unpacked/Kestrel's \"folder\" \\ \$HOME \`x\` 100% %f"
mv "$portable" "$folder"
output=$(cd "$scratch" && env -u XDG_DATA_HOME HOME="$home" "$folder/install-desktop-entry.sh") ||
    fail "install-desktop-entry.sh failed: $output"
entry=$home/.local/share/applications/kestrel.desktop
[[ -f $entry ]] || fail "no entry written to $entry ($output)"
[[ $(ls -A "$home/.local/share/applications") == kestrel.desktop ]] || fail "more than the entry was left in applications/"
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
mapfile -d '' exec_args < <("$python" "$entry_reader" "$entry" Exec) || fail "Exec cannot be read: $(grep '^Exec=' "$entry")"
[[ ${#exec_args[@]} == 1 && ${exec_args[0]} == "$folder/kestrel" ]] ||
    fail "Exec starts ${exec_args[*]}, not $folder/kestrel: $(grep '^Exec=' "$entry")"
[[ $("$python" "$entry_reader" "$entry" Path) == "$folder" ]] || fail "Path is not the folder: $(grep '^Path=' "$entry")"
[[ $("$python" "$entry_reader" "$entry" Icon) == "$folder/kestrel.png" ]] || fail "Icon is not the folder's kestrel.png: $(grep '^Icon=' "$entry")"
for key in Name Comment Categories Keywords Terminal Type; do
    [[ $("$python" "$entry_reader" "$entry" $key) == $("$python" "$entry_reader" "$source_dir/dist/linux/kestrel.desktop" $key) ]] ||
        fail "$key differs from the installed entry's"
done
[[ $(version_of "${exec_args[0]}") == "kestrel $version" ]] || fail "the entry's program does not answer --version"
env -u XDG_DATA_HOME HOME="$home" "$folder/install-desktop-entry.sh" --remove >/dev/null || fail "--remove failed"
[[ ! -e $entry ]] || fail "--remove left $entry"
# XDG_DATA_HOME, when set, is where the desktop looks.
HOME="$home" XDG_DATA_HOME="$scratch/data" "$folder/install-desktop-entry.sh" >/dev/null || fail "install-desktop-entry.sh failed with XDG_DATA_HOME"
[[ -f $scratch/data/applications/kestrel.desktop ]] || fail "XDG_DATA_HOME was not obeyed"
# A folder whose name a desktop entry cannot hold is refused, not half written.
bad="$scratch/line"$'\n'"break"
mkdir "$bad"
cp "$folder/install-desktop-entry.sh" "$folder/kestrel.png" "$bad/"
ln -s "$folder/kestrel" "$bad/kestrel"
if HOME="$home" XDG_DATA_HOME="$scratch/bad-data" "$bad/install-desktop-entry.sh" >/dev/null 2>&1; then
    fail "a folder with a line break in its name was accepted"
fi
[[ ! -e $scratch/bad-data/applications/kestrel.desktop ]] || fail "an entry was written for a folder with a line break"
echo "install: the portable folder holds ${actual//$'\n'/, }; its desktop entry starts it wherever it lies"
