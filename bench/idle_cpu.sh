#!/usr/bin/env bash
# Processor time of the window program while nothing changes.
#
#   bench/idle_cpu.sh [--seconds N] [--settle N] [--native KESTREL]... [--native-scale S KESTREL]...
#                     [[--wine-dpi DPI] --wine KESTREL.EXE]...
#
# --native-scale runs the Linux program with its window at screen scale S
# (QT_SCALE_FACTOR=S: 2 is a 1280x960 picture).
# Each program given runs in a fresh folder of its own beside a copy of the
# sample setup file and log (sample/), on an Xvfb of its own. After
# --settle seconds (default 15: start-up and the first refresh are done) the
# user and system time of the process, all its threads together, are read
# from /proc/PID/stat, and again --seconds later (default 60); the line
# printed gives the difference as a share of one core. Under Wine the
# program's own process is measured, and the Wine server of its prefix
# beside it on a line of its own. The log stays unchanged throughout, so
# every refresh finds it as the last one left it. --wine-dpi sets the
# screen's DPI in the prefix (LogPixels; 96 is a scale of 1, 192 of 2) for
# the --wine programs after it; the Xvfb screen is then large enough for
# the window at that scale, as it is for --native-scale.
#
# The Wine prefix is build/bench-wine/prefix (made on first use). Whatever
# the script starts it ends by process id, also on failure. The machine's
# load is printed with the figures: other processes take the cores too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readonly WINE=/usr/lib/wine/wine64
readonly WINESERVER=/usr/lib/wine/wineserver

seconds=60
settle=15
wine_dpi=96
programs=()
while (($#)); do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        --native) programs+=("native:$(realpath "$2")"); shift 2 ;;
        --native-scale) programs+=("native@$2:$(realpath "$3")"); shift 3 ;;
        --wine-dpi) wine_dpi=$2; shift 2 ;;
        --wine) programs+=("wine$wine_dpi:$(realpath "$2")"); shift 2 ;;
        *) echo "usage: $0 [--seconds N] [--settle N] [--native KESTREL]... [--native-scale S KESTREL]... [[--wine-dpi DPI] --wine KESTREL.EXE]..." >&2; exit 2 ;;
    esac
done
((${#programs[@]})) || { echo "$0: give --native or --wine" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-idle.XXXXXX")
xvfb_pid=""
program_pid=""
wine_used=""
cleanup() {
    set +e
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    if [[ -n $wine_used ]]; then
        "$WINESERVER" -k 2>/dev/null
        "$WINESERVER" -w 2>/dev/null
    fi
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

clock_ticks=$(getconf CLK_TCK)
# User plus system time of process $1 in clock ticks (fields 14 and 15;
# the command name in field 2 may hold blanks, so count after its ")").
cpu_ticks() {
    local rest
    rest=$(<"/proc/$1/stat")
    rest=${rest##*) }
    local fields
    read -r -a fields <<<"$rest"
    echo $((fields[11] + fields[12]))
}
share() { awk -v t="$1" -v hz="$clock_ticks" -v s="$seconds" 'BEGIN { printf "%.2f %% of one core (%.3f s in %d s)", 100 * t / hz / s, t / hz, s }'; }

start_xvfb() {
    local fifo=$work/displayfd number="" size=$1
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    read -r -t 20 number <"$fifo" || { echo "$0: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$number"
}

stop_all() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
    if [[ -n $wine_used ]]; then
        "$WINESERVER" -k 2>/dev/null || true
        "$WINESERVER" -w 2>/dev/null || true
        wine_used=""
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

# The Wine server of our prefix: the wineserver process whose environment
# names it.
wine_server_pid() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [[ $(readlink "$dir/exe" 2>/dev/null) == */wineserver* ]] || continue
        grep -qxF "WINEPREFIX=$WINEPREFIX" < <(tr '\0' '\n' <"$dir/environ" 2>/dev/null) && { echo "$pid"; return 0; }
    done
    return 1
}

echo "idle processor time, sample log unchanged, ${seconds} s after ${settle} s; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in "${programs[@]}"; do
    kind=${entry%%:*}
    program=${entry#*:}
    dpi=96
    scale=1
    if [[ $kind == wine* ]]; then
        dpi=${kind#wine}
        kind=wine
    elif [[ $kind == native@* ]]; then
        scale=${kind#native@}
        kind=native
        dpi=$(awk -v s="$scale" 'BEGIN { printf "%d", 96 * s }')
    fi
    folder=$work/run-$RANDOM
    mkdir -p "$folder"
    cp "$program" "$folder/"
    cp "$root/sample/KestrelUS003.set" "$root/sample/spots.log" "$folder/"
    if ((dpi > 96)); then start_xvfb 2560x2048; else start_xvfb 1024x768; fi
    if [[ $kind == native ]]; then
        QT_SCALE_FACTOR=$scale "$folder/$(basename "$program")" >"$work/program.log" 2>&1 &
        program_pid=$!
    else
        export WINEPREFIX=$root/build/bench-wine/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        if [[ ! -f $WINEPREFIX/.kestrel-ready ]]; then
            mkdir -p "$WINEPREFIX"
            "$WINE" wineboot -i >/dev/null 2>&1
            "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
            "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
            "$WINESERVER" -w
            touch "$WINEPREFIX/.kestrel-ready"
        fi
        "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
        "$WINE" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
        "$WINESERVER" -w
        wine_used=1
        (cd "$folder" && exec "$WINE" "$folder/$(basename "$program")" >"$work/program.log" 2>&1) &
        program_pid=$!
    fi
    sleep "$settle"
    kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; echo "$0: $program ended" >&2; exit 1; }
    server_pid=""
    [[ $kind == wine ]] && server_pid=$(wine_server_pid || true)
    before=$(cpu_ticks "$program_pid")
    [[ -n $server_pid ]] && server_before=$(cpu_ticks "$server_pid")
    sleep "$seconds"
    after=$(cpu_ticks "$program_pid")
    label=$kind
    [[ $kind == wine ]] && label="wine at $dpi dpi"
    [[ $kind == native && $scale != 1 ]] && label="native at scale $scale"
    echo "$label $program: $(share $((after - before)))"
    if [[ -n $server_pid ]]; then
        server_after=$(cpu_ticks "$server_pid")
        echo "  its Wine server: $(share $((server_after - server_before)))"
    fi
    stop_all
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
