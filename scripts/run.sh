#!/usr/bin/env bash
# Runs Kestrel on the sample data: the native Linux program by default,
# kestrel.exe under Wine with --wine.
#
#     scripts/run.sh           builds build/run-linux/kestrel (the linux preset
#                              without its tests) and runs it
#     scripts/run.sh --wine    builds build/win64/kestrel.exe (win64 preset) and
#                              runs it under Wine
#     scripts/run.sh --wine32  the same with the 32-bit build/win32/kestrel.exe
#                              (win32 preset) under the 32-bit Wine
#
# It installs only what that needs (scripts/install-deps.sh's groups build
# and linux, or build and windows; and screen without DISPLAY): no test
# tools. Without tests the linux preset needs neither GoogleTest nor the
# benchmark library, so the program gets a build folder of its own, beside
# the tests' build/linux.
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
    --wine) mode=wine preset=win64 ;;
    --wine32) mode=wine preset=win32 ;;
    *)
        echo "usage: scripts/run.sh [--wine|--wine32]" >&2
        exit 2
        ;;
esac

source tests/support/processes.sh
source tests/support/xvfb.sh
source tests/support/wine.sh

groups=(build)
if [[ $mode == wine ]]; then groups+=(windows); else groups+=(linux); fi
[[ -n ${DISPLAY:-} ]] || groups+=(screen)
scripts/install-deps.sh "${groups[@]}"

if [[ $mode == wine ]]; then
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j 2
    program_file=kestrel.exe
    program_build=build/$preset/kestrel.exe
    loader=$WINE
    [[ $preset == win32 ]] && loader=$WINE32
    help_file="dist/Kestrel Help.txt"
else
    cmake --preset linux -B build/run-linux -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/run-linux -j 2 --target kestrel
    program_file=kestrel
    program_build=build/run-linux/kestrel
    help_file="dist/linux/Kestrel Help.txt"
fi

rm -rf "$run_dir"
mkdir -p "$run_dir"
cp sample/KestrelUS003.set sample/spots.log "$run_dir/"
# Each program's own help: the Windows one speaks of Notepad and kestrel.exe.
cp "$help_file" "$run_dir/"
cp "$program_build" "$run_dir/$program_file"

xvfb_pid=""
generator_pid=""
shooter_pid=""
program_pid=""
cleanup() {
    set +e
    stop_pids "$shooter_pid" "$generator_pid"
    [[ $mode == wine ]] && wine_stop_server && wine_unmap_folder
    stop_pids "$program_pid" "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

managed=Y
if [[ -z ${DISPLAY:-} ]]; then
    start_xvfb "$run_dir/xvfb.log" || exit 1
    # No window manager on Xvfb: Wine then draws the captions itself.
    managed=N
    echo "run: no DISPLAY; $program_file runs on Xvfb $DISPLAY"
    echo "run: look at $run_dir/screen.png (refreshed every 3 s), or: DISPLAY=$DISPLAY xdotool key Escape"
fi

if [[ $mode == wine ]]; then
    wine_use_prefix "$root/build/wineprefix-run"
    if [[ ! -f $WINEPREFIX/.kestrel-ready ]]; then
        echo "run: creating the Wine prefix $WINEPREFIX (once)"
        wine_prepare_prefix
    fi
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1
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
    # As drive K:, the run folder's Windows paths stay short (MAX_PATH)
    # however long the checkout's path is.
    wine_map_folder "$run_dir"
    (cd "$run_dir" && exec "$loader" "$WINE_DRIVE\\$program_file") &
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
