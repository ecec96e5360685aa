#!/usr/bin/env bash
# The web page as an operator sets it up: a folder with index.html where
# `kestrel-render --every 1 FOLDER chart.png` keeps the picture fresh, behind
# a static web server. After a few seconds headless Chromium shows the
# chart that kestrel-render draws from the folder.
source "$(dirname "$0")/lib.sh"
: "${KESTREL_RENDER:?}"
web_begin
web_follow_samples
expected=$web_dir/expected.png
"$KESTREL_RENDER" "$station" "$expected" || fail "kestrel-render failed on the folder"

web_serve "$site"

sleep 3
web_chromium "$WEB_URL/index.html" 3 --screenshot="$web_dir/shot.png" >/dev/null
[[ -s $web_dir/shot.png ]] || fail "Chromium took no screenshot (see $web_dir/chromium.log)"
web_shows_picture "$web_dir/shot.png" "$expected" || fail "the page does not show the chart (see $web_dir/shot.png)"
charts=$(grep -c '^/chart.png' "$web_dir/requests.log" || true)
((charts >= 2)) || fail "chart.png was asked for $charts times, expected the <img> and the page's first fetch"
log "PASS"
