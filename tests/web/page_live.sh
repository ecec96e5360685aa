#!/usr/bin/env bash
# The web page as an operator sets it up: a folder with index.html where
# `kestrel-render --every 1 FOLDER chart.png` keeps the picture fresh, behind
# a static web server. After a few seconds headless Chromium shows the
# chart that kestrel-render draws from the folder.
source "$(dirname "$0")/lib.sh"
: "${KESTREL_RENDER:?}"
web_begin
station=$web_dir/station
site=$web_dir/site
mkdir -p "$station" "$site"
cp "$WEB_SOURCE"/sample/KestrelUS003.set "$WEB_SOURCE"/sample/spots.log "$station/"
cp "$WEB_SOURCE/dist/web/index.html" "$site/"

expected=$web_dir/expected.png
"$KESTREL_RENDER" "$station" "$expected" || fail "kestrel-render failed on the folder"

web_start "$web_dir/render.log" "$KESTREL_RENDER" --every 1 "$station" "$site/chart.png"
deadline=$((SECONDS + 20))
until [[ -s $site/chart.png ]]; do
    ((SECONDS < deadline)) || { cat "$web_dir/render.log" >&2; fail "kestrel-render --every 1 wrote no chart.png"; }
    sleep 0.2
done
web_serve "$site"

sleep 3
web_chromium "$WEB_URL/index.html" 3 --screenshot="$web_dir/shot.png" >/dev/null
[[ -s $web_dir/shot.png ]] || fail "Chromium took no screenshot (see $web_dir/chromium.log)"
web_shows_picture "$web_dir/shot.png" "$expected" || fail "the page does not show the chart (see $web_dir/shot.png)"
charts=$(grep -c '^/chart.png' "$web_dir/requests.log" || true)
((charts >= 2)) || fail "chart.png was asked for $charts times, expected the <img> and the page's first fetch"
log "PASS"
