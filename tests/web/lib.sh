# Shared by the tests of dist/web/index.html in headless Chromium.
#
# A test sources this file and calls web_begin first: it gets a fresh
# folder $web_dir (removed again when the test passes). Every process the
# test starts through web_start (the web server, kestrel-render) is recorded
# and ended by its process id on exit, also when the test fails.
set -euo pipefail

readonly WEB_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly WEB_SOURCE=$(cd "$WEB_TESTS/../.." && pwd)
readonly WEB_SUPPORT=$WEB_SOURCE/tests/support
source "$WEB_SUPPORT/processes.sh"

web_dir=""
web_pids=()

web_cleanup() {
    local status=$?
    set +e
    end_run "$status" "$web_dir" "${web_pids[@]}"
    exit "$status"
}

web_begin() {
    : "${WEB_BUILD:?}"
    command -v chromium >/dev/null || fail "no chromium (scripts/install-deps.sh installs it)"
    trap web_cleanup EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$WEB_BUILD/web-runs"
    web_dir=$(mktemp -d "$WEB_BUILD/web-runs/$(basename "$0" .sh).XXXXXX")
}

# Runs a command in the background and records it: web_start LOGFILE COMMAND...
web_start() {
    local logfile=$1
    shift
    "$@" >"$logfile" 2>&1 &
    web_pids+=($!)
}

# The operator's set-up: a station folder with the sample setup file and
# log ($station), and a site folder with the page ($site), where
# `kestrel-render --every 1` keeps chart.png fresh; returns once the first
# picture is there. Sets station, site and render_pid.
web_follow_samples() {
    station=$web_dir/station
    site=$web_dir/site
    mkdir -p "$station" "$site"
    cp "$WEB_SOURCE"/sample/KestrelUS003.set "$WEB_SOURCE"/sample/spots.log "$station/"
    cp "$WEB_SOURCE/dist/web/index.html" "$site/"
    web_start "$web_dir/render.log" "$KESTREL_RENDER" --every 1 "$station" "$site/chart.png"
    render_pid=${web_pids[-1]}
    wait_until 30 "the first chart.png" test -s "$site/chart.png" ||
        { cat "$web_dir/render.log" >&2; fail "kestrel-render --every 1 wrote no chart.png"; }
}

# Starts the test server on ROOT (arguments after ROOT go to
# chart_server.py) and sets WEB_URL to its address.
web_serve() {
    local root=$1
    shift
    local portfile=$web_dir/port
    web_start "$web_dir/server.log" python3 "$WEB_SUPPORT/chart_server.py" "$root" "$portfile" "$web_dir/requests.log" "$@"
    wait_until 20 "the web server's port" test -s "$portfile" ||
        { cat "$web_dir/server.log" >&2; fail "the web server did not start"; }
    WEB_URL="http://127.0.0.1:$(cat "$portfile")"
    log "serving $root at $WEB_URL"
}

# Loads URL in headless Chromium and lets the page run for SECONDS of its
# own time (timers included; Chromium runs them as fast as it can, waiting
# for the network), then: web_chromium URL SECONDS --screenshot=FILE
# or --dump-dom (the page's HTML on standard output). The window is
# WEB_WINDOW (800,600 unless set) at WEB_SCALE device pixels a CSS pixel (1).
web_chromium() {
    local url=$1 seconds=$2 what=$3
    local profile
    profile=$(mktemp -d "$web_dir/chromium.XXXXXX")
    # A home and a profile of its own: nothing is left in the user's.
    HOME=$profile TZ=UTC LANG=en_US.UTF-8 timeout 120 chromium --headless --no-sandbox --disable-gpu \
        --user-data-dir="$profile/profile" --no-first-run --hide-scrollbars --force-device-scale-factor="${WEB_SCALE:-1}" \
        --window-size="${WEB_WINDOW:-800,600}" --lang=en-US --virtual-time-budget=$((seconds * 1000)) "$what" "$url" \
        2>>"$web_dir/chromium.log"
}

# Succeeds when the PNG picture $2 appears pixel for pixel in the PNG
# screenshot $1.
web_shows_picture() {
    convert "$1" "ppm:$web_dir/shot.ppm"
    convert "$2" "ppm:$web_dir/picture.ppm"
    local place
    place=$(python3 "$WEB_SUPPORT/picture_match.py" "$web_dir/shot.ppm" "$web_dir/picture.ppm") || return 1
    log "the picture is at $place in the screenshot"
}
