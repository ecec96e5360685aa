#!/usr/bin/env bash
# Runs Kestrel on the sample data: the native Linux program by default,
# kestrel.exe under Wine with --wine.
#
#     scripts/run.sh           builds build/linux/kestrel (linux preset) and runs it
#     scripts/run.sh --wine    builds build/win64/kestrel.exe (win64 preset) and
#                              runs it under Wine
#
# The run folder build/run-sample/ gets a fresh copy of sample/ (setup file
# and spot log), the help file and the program, since the program finds its
# files beside itself. The spot generator, when present, keeps appending to
# that copy of the log, so the chart follows it every ten seconds.
#
# Without DISPLAY the program runs on a private Xvfb: the display number is
# printed, and build/run-sample/screen.png is refreshed every few seconds.
# Ctrl+C (or closing the window) ends the run; everything started here is
# stopped again on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
run_dir=$root/build/run-sample

mode=native
case "${1:-}" in
    "") ;;
    --wine) mode=wine ;;
    *)
        echo "usage: scripts/run.sh [--wine]" >&2
        exit 2
        ;;
esac

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

scripts/install-deps.sh

if [[ $mode == wine ]]; then
    cmake --preset win64 >/dev/null
    cmake --build --preset win64 -j 2
    program_file=kestrel.exe
    program_build=build/win64/kestrel.exe
else
    cmake --preset linux >/dev/null
    cmake --build --preset linux -j 2 --target kestrel
    program_file=kestrel
    program_build=build/linux/kestrel
fi

rm -rf "$run_dir"
mkdir -p "$run_dir"
cp sample/KestrelUS003.set sample/spots.log "$run_dir/"
[[ -f "dist/Kestrel Help.txt" ]] && cp "dist/Kestrel Help.txt" "$run_dir/"
cp "$program_build" "$run_dir/$program_file"

xvfb_pid=""
generator_pid=""
shooter_pid=""
program_pid=""
cleanup() {
    set +e
    for pid in $shooter_pid $generator_pid $program_pid; do
        kill "$pid" 2>/dev/null
    done
    if [[ $mode == wine && -n ${WINEPREFIX:-} ]]; then
        "$wineserver" -k 2>/dev/null
        "$wineserver" -w 2>/dev/null
    fi
    for pid in $shooter_pid $generator_pid $program_pid; do
        wait "$pid" 2>/dev/null
    done
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

managed=Y
if [[ -z ${DISPLAY:-} ]]; then
    fifo=$(mktemp -u "$root/build/run-displayfd.XXXXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>"$run_dir/xvfb.log" &
    xvfb_pid=$!
    read -r -t 20 number <"$fifo" || { echo "run: Xvfb did not start" >&2; exit 1; }
    rm -f "$fifo"
    export DISPLAY=":$number"
    # No window manager on Xvfb: Wine then draws the captions itself.
    managed=N
    echo "run: no DISPLAY; $program_file runs on Xvfb $DISPLAY"
    echo "run: look at $run_dir/screen.png (refreshed every 3 s), or: DISPLAY=$DISPLAY xdotool key Escape"
fi

if [[ $mode == wine ]]; then
    export WINEPREFIX=$root/build/wineprefix-run
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [[ ! -f $WINEPREFIX/.kestrel-ready ]]; then
        echo "run: creating the Wine prefix $WINEPREFIX (once)"
        "$wine" wineboot -i >/dev/null 2>&1
        "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
        touch "$WINEPREFIX/.kestrel-ready"
    fi
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1
fi

if [[ -f tools/spotgen/spotgen.py ]]; then
    python3 tools/spotgen/spotgen.py "$run_dir/spots.log" >"$run_dir/spotgen.log" 2>&1 &
    generator_pid=$!
    echo "run: spot generator appending to $run_dir/spots.log"
fi

if [[ -n $xvfb_pid ]]; then
    (
        while sleep 3; do
            import -window root "$run_dir/screen.tmp.png" 2>/dev/null && mv -f "$run_dir/screen.tmp.png" "$run_dir/screen.png"
        done
    ) &
    shooter_pid=$!
fi

echo "run: starting $program_file in $run_dir (Escape then a key, or the close button, ends it)"
if [[ $mode == wine ]]; then
    "$wine" "$run_dir/$program_file" &
else
    # Error reports also come here, one line each.
    "$run_dir/$program_file" &
fi
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=""
echo "run: $program_file ended with exit code $status"
exit "$status"
