#!/usr/bin/env bash
# The package's systemd user unit kestrel-chart.service passes
# `systemd-analyze verify`, and its ExecStart is a command line that
# kestrel-render takes: run once, it makes the user's folder and the picture.
#
# Environment: RELEASE_DIR, the folder of the packages.
set -euo pipefail
: "${RELEASE_DIR:?}"
log() { echo "[$(date +%T)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}
# This machine's release, Debian 12.
deb=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel_*~deb12u1_amd64.deb' -print -quit)
[[ -n $deb ]] || fail "no kestrel_*~deb12u1_amd64.deb in $RELEASE_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/root"
unit=$work/root/usr/lib/systemd/user/kestrel-chart.service
[[ -f $unit ]] || fail "the package holds no usr/lib/systemd/user/kestrel-chart.service"
# verify checks that the programs it runs are there: the unit is verified
# as a copy that runs the unpacked kestrel-render (systemd-analyze cannot
# take the unpacked tree as the root of a user manager). Its manual page is
# in the package (release_contents), not on this machine.
mkdir -p "$work/units" && mkdir -m 0700 "$work/runtime"
sed "s|/usr/bin/kestrel-render|$work/root/usr/bin/kestrel-render|" "$unit" >"$work/units/kestrel-chart.service"
XDG_RUNTIME_DIR=$work/runtime systemd-analyze --user verify --man=no "$work/units/kestrel-chart.service" \
    >"$work/verify.log" 2>&1 || { cat "$work/verify.log" >&2; fail "systemd-analyze verify"; }
[[ ! -s $work/verify.log ]] || { cat "$work/verify.log" >&2; fail "systemd-analyze verify has remarks"; }
log "systemd-analyze verify: no remarks"
# The command line of ExecStart, without the picture, is one kestrel-render takes.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
read -r -a words <<<"$exec_start"
[[ ${words[0]} == /usr/bin/kestrel-render ]] || fail "ExecStart runs ${words[0]}"
out=$work/chart.png
HOME=$work/home XDG_CONFIG_HOME='' "$work/root${words[0]}" "${words[@]:1:${#words[@]}-2}" --passes 1 "$out" \
    2>"$work/render.log" || { cat "$work/render.log" >&2; fail "kestrel-render ${words[*]:1} failed"; }
[[ -s $out && -f $work/home/.config/kestrel/KestrelUS003.set ]] || fail "no picture or no user folder"
log "PASS"
