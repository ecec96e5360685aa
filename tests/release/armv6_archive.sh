#!/usr/bin/env bash
# The Raspberry Pi Zero and Pi 1 archive, kestrel-VERSION-linux-armv6.tar.gz:
# exactly its files (kestrel-render in bin/, the samples, the help file and
# the web page in share/kestrel/, the copyright, the user service's unit
# unchanged from dist/linux and install-chart-service.sh); its
# kestrel-render ARMv6 code without an interpreter (armv6_elf.sh) that,
# under qemu as an ARM1176, makes the user's folder from the archive's
# samples (--user-folder, as the service runs it) and draws what it draws
# of the sample folder. Then install-chart-service.sh, unpacked into a
# folder whose name needs quoting in a unit, with a fake HOME and a
# stand-in systemctl: the unit it writes runs this folder's program and
# page and passes systemd-analyze verify; it reloads, enables and
# (re)starts the service; --remove stops and disables it and takes the
# unit away, keeping the user's folder; a second --remove does nothing.
#
# Environment: RELEASE_DIR, the folder of the archives.
set -euo pipefail
: "${RELEASE_DIR:?}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/support/processes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(Kestrel VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
name=kestrel-$version-linux-armv6
archive=$RELEASE_DIR/$name.tar.gz
[[ -f $archive ]] || fail "no $name.tar.gz in $RELEASE_DIR"
# A folder name with a space, a % and a $: each must be quoted or doubled in the unit.
parent="$work/Pi 100% \$HOME"
mkdir -p "$parent"
tar -xzf "$archive" -C "$parent"
folder=$parent/$name

listing=$(cd "$folder" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' '|')
expected="./bin|./bin/kestrel-render|./install-chart-service.sh|./kestrel-chart.service|./share|./share/doc|./share/doc/kestrel|./share/doc/kestrel/copyright|./share/kestrel|./share/kestrel/Kestrel Help.txt|./share/kestrel/KestrelUS003.set|./share/kestrel/spots.log|./share/kestrel/web|./share/kestrel/web/index.html|"
[[ $listing == "$expected" ]] || fail "the archive holds: $listing"
for pair in "share/kestrel/Kestrel Help.txt:linux/Kestrel Help.txt" share/kestrel/KestrelUS003.set:KestrelUS003.set \
    share/kestrel/spots.log:spots.log share/kestrel/web/index.html:web/index.html share/doc/kestrel/copyright:copyright \
    kestrel-chart.service:linux/kestrel-chart.service install-chart-service.sh:linux/install-chart-service.sh; do
    cmp -s "$folder/${pair%%:*}" "$source_dir/dist/${pair#*:}" || fail "${pair%%:*} is not dist/${pair#*:}"
done
bash "$source_dir/tests/release/armv6_elf.sh" "$folder/bin/kestrel-render"

# The static emulator: qemu-user-static's on Debian 12, qemu-user's own on 13.
emulator=(/usr/bin/qemu-arm-static -cpu arm1176)
[[ -x ${emulator[0]} ]] || emulator=(/usr/bin/qemu-arm -cpu arm1176)
HOME=$work/home XDG_CONFIG_HOME='' "${emulator[@]}" "$folder/bin/kestrel-render" --user-folder --passes 1 "$work/user.png" ||
    fail "kestrel-render --user-folder failed under ${emulator[*]}"
[[ -f $work/home/.config/kestrel/KestrelUS003.set ]] || fail "--user-folder made no ~/.config/kestrel from the samples"
"${emulator[@]}" "$folder/bin/kestrel-render" --linux-paths "$folder/share/kestrel" "$work/samples.png" ||
    fail "kestrel-render of share/kestrel failed"
cmp -s "$work/user.png" "$work/samples.png" || fail "the user folder's chart is not that of the samples"
log "kestrel-render under ${emulator[*]}: the user folder made from the samples, its chart theirs"

# The stand-in systemctl logs its arguments, one call a line.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/systemctl.log" >"$work/bin/systemctl"
chmod +x "$work/bin/systemctl"
home=$work/service-home
mkdir -p "$home"
install_script() { HOME=$home XDG_CONFIG_HOME='' PATH=$work/bin:$PATH bash "$folder/install-chart-service.sh" "$@"; }
install_script >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install-chart-service.sh failed"; }
unit=$home/.config/systemd/user/kestrel-chart.service
[[ -f $unit ]] || fail "no $unit"
[[ $(cat "$work/systemctl.log") == $'--user daemon-reload\n--user enable kestrel-chart.service\n--user restart kestrel-chart.service' ]] ||
    fail "systemctl was called so: $(cat "$work/systemctl.log")"
quoted=${folder//%/%%}
grep -qxF "ExecStart=\"$quoted/bin/kestrel-render\" --user-folder --every 10 \${KESTREL_WEB}/chart.png" "$unit" ||
    fail "the unit's ExecStart: $(grep ExecStart= "$unit")"
quoted=${quoted//\$/\$\$}
grep -qF "cp -n \"$quoted/share/kestrel/web/index.html\" \${KESTREL_WEB}/index.html" "$unit" ||
    fail "the unit does not copy the archive's page: $(grep ExecStartPre= "$unit")"
! grep -q /usr/ "$unit" || [[ $(grep -c /usr/ "$unit") == 2 && $(grep /usr/ "$unit") == *"/usr/bin/mkdir"*"/usr/bin/cp"* ]] ||
    fail "the unit still names a /usr path of the package: $(grep /usr/ "$unit")"
mkdir -m 0700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime systemd-analyze --user verify --man=no "$unit" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify"; }
[[ ! -s $work/verify.log ]] || { cat "$work/verify.log" >&2; fail "systemd-analyze verify has remarks"; }
log "install-chart-service.sh: the unit runs the folder's program and page, systemd-analyze verify has no remarks"

mkdir -p "$home/.config/kestrel" && echo mine >"$home/.config/kestrel/KestrelUS003.set"
: >"$work/systemctl.log"
install_script --remove >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "--remove failed"; }
[[ ! -e $unit ]] || fail "--remove left $unit"
[[ $(cat "$work/systemctl.log") == $'--user disable --now kestrel-chart.service\n--user daemon-reload' ]] ||
    fail "--remove called systemctl so: $(cat "$work/systemctl.log")"
[[ $(cat "$home/.config/kestrel/KestrelUS003.set") == mine ]] || fail "--remove touched the user's folder"
: >"$work/systemctl.log"
install_script --remove >"$work/remove.log" 2>&1 || fail "a second --remove failed"
[[ ! -s $work/systemctl.log ]] || fail "a second --remove called systemctl: $(cat "$work/systemctl.log")"
status=0
install_script --bogus 2>/dev/null || status=$?
((status == 2)) || fail "an unknown option ended with $status, not 2"
log PASS
