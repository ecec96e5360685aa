#!/usr/bin/env bash
# dist/linux/kestrel-web.service, the user unit that serves the live chart's
# page: `systemd-analyze verify` has no remarks, and its ExecStart, with the
# unit's own settings put in (the folder, 127.0.0.1, a free port instead of
# 8080), serves the folder's page and picture on 127.0.0.1 and on no other
# address of this machine.
source "$(dirname "$0")/lib.sh"
web_begin
unit=$WEB_SOURCE/dist/linux/kestrel-web.service
mkdir -p "$web_dir/units"
# The user manager's runtime folder holds the sockets of the other user
# units, whose paths must fit 107 bytes: a short private folder.
runtime=$(make_short_dir)
cp "$unit" "$web_dir/units/"
XDG_RUNTIME_DIR=$runtime systemd-analyze --user verify --man=no "$web_dir/units/kestrel-web.service" \
    >"$web_dir/verify.log" 2>&1 || { cat "$web_dir/verify.log" >&2; fail "systemd-analyze verify"; }
[[ ! -s $web_dir/verify.log ]] || { cat "$web_dir/verify.log" >&2; fail "systemd-analyze verify has remarks"; }
rm -rf "$runtime"
log "systemd-analyze verify: no remarks"

setting() { sed -n "s/^Environment=$1=//p" "$unit"; }
[[ $(setting KESTREL_WEB_BIND) == 127.0.0.1 ]] || fail "the unit binds to \"$(setting KESTREL_WEB_BIND)\", not 127.0.0.1"
folder=$web_dir/web
mkdir -p "$folder"
cp "$WEB_SOURCE/dist/web/index.html" "$folder/"
cp "$WEB_SOURCE/tests/render/golden/worked_example.png" "$folder/chart.png"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
exec_start=${exec_start//\$\{KESTREL_WEB_BIND\}/$(setting KESTREL_WEB_BIND)}
exec_start=${exec_start//\$\{KESTREL_WEB\}/$folder}
exec_start=${exec_start//\$\{KESTREL_WEB_PORT\}/$port}
read -r -a words <<<"$exec_start"
log "running ${words[*]}"
web_start "$web_dir/server.log" "${words[@]}"
fetch() { python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=5).read())' "$1"; }
wait_until 20 "the server to answer" fetch "http://127.0.0.1:$port/" >/dev/null || { cat "$web_dir/server.log" >&2; fail "no answer on 127.0.0.1:$port"; }
cmp -s <(fetch "http://127.0.0.1:$port/") "$folder/index.html" || fail "/ is not the page"
cmp -s <(fetch "http://127.0.0.1:$port/chart.png") "$folder/chart.png" || fail "/chart.png is not the picture"
log "the page and the picture on 127.0.0.1:$port"
# Listening on 127.0.0.1 alone: the kernel's tables of TCP sockets (IPv4
# and IPv6) hold one listening socket (state 0A) of the port, on 7F000001.
listening=$(awk -v port="$(printf '%04X' "$port")" \
    'FNR > 1 && $4 == "0A" && substr($2, length($2) - 3) == port { print $2 }' /proc/net/tcp /proc/net/tcp6)
[[ $listening == "0100007F:$(printf '%04X' "$port")" ]] || fail "listening sockets of port $port: ${listening:-none}"
log "it listens on 127.0.0.1:$port only"
log "PASS"
