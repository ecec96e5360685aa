#!/usr/bin/env bash
# A soak run an operator can trust: the native program and the follower
# side by side for MINUTES minutes beside a decoder writing fast.
#
#     scripts/soak.sh MINUTES [--every S] [--rate N]
#
# Builds build/linux/kestrel and kestrel-render (linux preset), then in
# build/soak/ runs, on a private Xvfb:
#   - kestrel, copied into station/ with the sample setup file and log (it
#     reads the files beside itself); its report boxes are answered Yes by
#     pressing Enter, as an operator would;
#   - the follower `kestrel-render --every S station picture.png` (S = 10
#     unless given);
#   - tools/spotgen/spotgen.py appending N records a second (200 unless
#     given) to station/spots.log in pieces, now and then cut inside a
#     record, as a decoder's writes are.
# It prints, at the start and at the end, the resident memory of both
# programs and their processor time per refresh; at the end the reports
# each wrote to standard error (none expected but the odd 242:62 of a
# record read while it was being written), and, once the generator has
# stopped and a refresh has passed, whether the follower's last picture
# and kestrel's window equal a one-shot kestrel-render of the final log.
#
# A record read while cut before its time field is drawn at 00:00, and its
# dot's left column (x 29) lies outside the chart area, the one part a
# refresh clears: such a dot stays in a picture that was drawn on, though
# not in a one-shot render. Such pixels, in the band of 3 pixels around the
# chart area, are counted and shown apart; they do not fail the run.
#
# Exit status 0 when both programs ran to the end, no other report came,
# and both pictures are equal (but for that band); 1 otherwise. Everything it starts is stopped
# by process id on exit, also on failure or Ctrl+C. Not part of test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
soak_dir=$root/build/soak
# The system's interpreter: a version manager's shim can take seconds a call.
if [[ -x /usr/bin/python3 ]]; then python=/usr/bin/python3; else python=python3; fi

usage() {
    echo "usage: scripts/soak.sh MINUTES [--every S] [--rate N]" >&2
    exit 2
}
[[ ${1:-} =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
minutes=$1
shift
every=10 rate=200
while (($#)); do
    case "$1" in
        --every) [[ ${2:-} =~ ^[0-9]+([.][0-9]+)?$ ]] || usage; every=$2; shift 2 ;;
        --rate) [[ ${2:-} =~ ^[0-9]+$ ]] || usage; rate=$2; shift 2 ;;
        *) usage ;;
    esac
done
seconds=$("$python" -c "print(round($minutes * 60))")

say() { echo "soak: $*"; }

cmake --preset linux >/dev/null
cmake --build --preset linux --target kestrel kestrel-render
render=$root/build/linux/tools/render/kestrel-render

rm -rf "$soak_dir"
station=$soak_dir/station
mkdir -p "$station"
cp sample/KestrelUS003.set sample/spots.log "$station/"
cp build/linux/kestrel "$station/kestrel"
log_name=$(head -n1 "$station/KestrelUS003.set" | tr -d '\r')

xvfb_pid="" generator_pid="" render_pid="" kestrel_pid="" answerer_pid="" runtime=""
cleanup() {
    local status=$?
    set +e
    for pid in $answerer_pid $generator_pid $render_pid $kestrel_pid; do
        kill "$pid" 2>/dev/null
    done
    for pid in $answerer_pid $generator_pid $render_pid $kestrel_pid; do
        wait "$pid" 2>/dev/null
    done
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    [[ -n $runtime ]] && rm -rf "$runtime"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fifo=$soak_dir/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" 2>"$soak_dir/xvfb.log" &
xvfb_pid=$!
read -r -t 20 number <"$fifo" || { say "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
# Qt's runtime folder, where sockets may go: short whatever the checkout's path.
source tests/support/processes.sh
runtime=$(make_short_dir)
export XDG_RUNTIME_DIR=$runtime
say "Xvfb on $DISPLAY (pid $xvfb_pid); $minutes min, follower every $every s, $rate records a second"

"$python" tools/spotgen/spotgen.py "$station/$log_name" --rate "$rate" >"$soak_dir/spotgen.txt" 2>&1 &
generator_pid=$!
(cd "$soak_dir" && exec "$station/kestrel" >"$soak_dir/kestrel.stdout" 2>"$soak_dir/kestrel.stderr") &
kestrel_pid=$!
"$render" --every "$every" "$station" "$soak_dir/picture.png" >"$soak_dir/render.stdout" 2>"$soak_dir/render.stderr" &
render_pid=$!
started=$SECONDS
say "kestrel pid $kestrel_pid, kestrel-render pid $render_pid, spotgen pid $generator_pid; files in $soak_dir"

# Answers each report box with Enter (Yes), as an operator would.
(
    while sleep 0.5; do
        for box in $(xdotool search --onlyvisible --name '^Unhandled Error' 2>/dev/null || true); do
            xdotool windowfocus "$box" key Return 2>/dev/null || true
        done
    done
) &
answerer_pid=$!

# rss PID: resident memory in KiB; cpu PID: user and system time in clock
# ticks (both 0 once the process is gone).
rss() { awk '/^VmRSS:/ {print $2; found=1} END {if (!found) print 0}' "/proc/$1/status" 2>/dev/null || echo 0; }
cpu() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
ticks=$(getconf CLK_TCK)
running() { kill -0 "$1" 2>/dev/null; }

# The figures at the start are taken once both have drawn at least once.
deadline=$((SECONDS + 60))
until [[ -s $soak_dir/picture.png ]] && [[ -n $(xdotool search --onlyvisible --name '^Kestrel V' 2>/dev/null || true) ]]; do
    ((SECONDS < deadline)) || { say "the programs did not come up within 60 s"; exit 1; }
    running "$kestrel_pid" || { say "kestrel ended at start"; exit 1; }
    running "$render_pid" || { say "kestrel-render ended at start"; exit 1; }
    sleep 0.5
done
sleep 10
t0=$SECONDS
k_cpu0=$(cpu "$kestrel_pid") r_cpu0=$(cpu "$render_pid")
say "start: kestrel $(rss "$kestrel_pid") KiB resident, $((k_cpu0 * 1000 / ticks)) ms processor time so far"
say "start: kestrel-render $(rss "$render_pid") KiB resident, $((r_cpu0 * 1000 / ticks)) ms processor time so far"

# Notes once that the follower has ended, with its status and last words.
render_end=""
note_render_end() {
    [[ -z $render_end && -n $render_pid ]] && ! running "$render_pid" || return 0
    local status=0
    wait "$render_pid" || status=$?
    render_end="kestrel-render ended after $((SECONDS - started)) s with status $status: $(tail -n1 "$soak_dir/render.stderr")"
    say "$render_end"
    render_pid=""
}
until ((SECONDS - started >= seconds)); do
    note_render_end
    running "$kestrel_pid" || { say "kestrel ended after $((SECONDS - started)) s"; break; }
    sleep 1
done
t1=$SECONDS
elapsed=$((t1 - t0))
failed=0

# per_refresh NAME PID CPU0 EVERY: the figures at the end.
per_refresh() {
    local name=$1 pid=$2 cpu0=$3 interval=$4 cpu1 refreshes
    if [[ -z $pid ]] || ! running "$pid"; then
        say "end: $name is not running"
        failed=1
        return
    fi
    cpu1=$(cpu "$pid")
    refreshes=$("$python" -c "print(max(1, round($elapsed / $interval)))")
    say "end: $name $(rss "$pid") KiB resident, $(( (cpu1 - cpu0) * 1000 / ticks / refreshes )) ms processor time per refresh (about $refreshes refreshes in $elapsed s)"
}
per_refresh kestrel "$kestrel_pid" "$k_cpu0" 10
per_refresh kestrel-render "$render_pid" "$r_cpu0" "$every"
[[ -z $render_end ]] || say "end: $render_end"

# The reports: none but the odd 242:62 of a record read mid-write.
reports() {
    local name=$1 file=$2 all odd
    all=$(grep -a -c '^Unhandled Error\|^Critical Error' "$file" || true)
    odd=$(grep -a '^Unhandled Error\|^Critical Error' "$file" | grep -a -v -c '^Unhandled Error #62: Line:242 ' || true)
    say "end: $name wrote $all reports, $odd of them other than 242:62 (see $file)"
    ((odd == 0)) || failed=1
}
reports kestrel "$soak_dir/kestrel.stderr"
reports kestrel-render "$soak_dir/render.stderr"

# The generator stops (ending the log with a whole record); once each
# program has surely made a whole refresh since (two intervals: one may
# have been under way at the stop), both pictures are compared with a
# one-shot render.
kill "$generator_pid"
wait "$generator_pid" 2>/dev/null || true
generator_pid=""
records=$(($(wc -l <"$station/$log_name") - 1))
say "end: the log holds $records records ($(wc -c <"$station/$log_name") bytes)"
sleep "$("$python" -c "print(2 * max(10, $every) + 3)")"
"$render" "$station" "$soak_dir/final.png" 2>"$soak_dir/final.stderr" || true
# A refresh clears the chart area (x 30 to 612, y 41 to 300) and nothing
# else. A dot at the chart's edge reaches up to 3 pixels beyond it: such a
# mark stays in a picture that was drawn on for a long time (a record read
# while cut before its time is drawn at 00:00, x 29), though not in a
# one-shot render. Differences in that band alone are told, not failed.
# classify A.png B.png: "BAND OTHER" counts of differing pixels in that band
# and elsewhere, then the first few of each (x, y, A, B).
classify() {
    "$python" - "$1" "$2" <<'PY'
import subprocess, sys
a, b = (subprocess.run(["convert", f, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout for f in sys.argv[1:3])
def in_band(x, y):
    inside_wide = 27 <= x <= 615 and 38 <= y <= 303
    inside_area = 30 <= x <= 612 and 41 <= y <= 300
    return inside_wide and not inside_area
band, other = [], []
for i in range(0, min(len(a), len(b)), 3):
    if a[i:i + 3] != b[i:i + 3]:
        x, y = i // 3 % 640, i // 3 // 640
        (band if in_band(x, y) else other).append(f"({x}, {y}, {tuple(a[i:i + 3])}, {tuple(b[i:i + 3])})")
if len(a) != len(b):
    other.append("(sizes differ)")
print(len(band), len(other))
print(" ".join(other)[:400] or "-")
print(" ".join(band)[:400] or "-")
PY
}
compare_pictures() {
    local name=$1 picture=$2 result band other
    result=$(classify "$soak_dir/final.png" "$picture") || { say "end: cannot compare $name's picture"; failed=1; return; }
    read -r band other <<<"$(sed -n 1p <<<"$result")"
    if ((band == 0 && other == 0)); then
        say "end: $name's picture equals a one-shot kestrel-render of the final log"
        return
    fi
    if ((other > 0)); then
        say "end: $name's picture differs from a one-shot kestrel-render of the final log in the chart or its texts: $other pixels"
        say "end: first of them (x, y, one-shot, $name): $(sed -n 2p <<<"$result")"
        failed=1
    else
        say "end: $name's picture equals a one-shot kestrel-render of the final log but for the band around the chart area"
    fi
    ((band == 0)) ||
        say "end: $name keeps $band pixels of dots drawn at the chart's edge, outside the area a refresh clears (marks of records read while cut short): $(sed -n 3p <<<"$result")"
}
note_render_end
if [[ -n $render_pid ]] && running "$render_pid"; then
    compare_pictures kestrel-render "$soak_dir/picture.png"
else
    say "end: no follower picture to compare (kestrel-render is not running)"
    failed=1
fi
windows=$(xdotool search --onlyvisible --name '^Kestrel V' 2>/dev/null || true)
window=${windows%%$'\n'*}
if [[ -n $window ]] && running "$kestrel_pid"; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # No window manager: the client area is the bottom 640x480 of the window.
    import -window root -crop "640x480+$X+$((Y + HEIGHT - 480))" +repage -depth 8 "ppm:$soak_dir/window.ppm"
    convert "ppm:$soak_dir/window.ppm" "png:$soak_dir/window.png"
    compare_pictures kestrel "$soak_dir/window.png"
else
    say "end: no kestrel window to compare"
    failed=1
fi

if ((failed)); then
    say "FAILED"
    exit 1
fi
say "passed"
