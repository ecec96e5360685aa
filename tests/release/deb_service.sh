#!/usr/bin/env bash
# The package's systemd user unit kestrel-chart.service passes
# `systemd-analyze verify` against the unpacked package (the programs it
# runs are there), and names the options kestrel-render understands.
#
# Environment: RELEASE_DIR, the folder of the packages.
set -euo pipefail
: "${RELEASE_DIR:?}"
log() { echo "[$(date +%T)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}
deb=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel_*_amd64.deb' | head -n1)
[[ -n $deb ]] || fail "no kestrel_*_amd64.deb in $RELEASE_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/root"
unit=$work/root/usr/lib/systemd/user/kestrel-chart.service
[[ -f $unit ]] || fail "the package holds no usr/lib/systemd/user/kestrel-chart.service"
# The unit runs /usr/bin programs: verified with the package's tree as the root.
cp /usr/bin/mkdir /usr/bin/cp "$work/root/usr/bin/"
systemd-analyze --user verify --root="$work/root" "$unit" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify"; }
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
