#!/usr/bin/env bash
# dist/web/index.html in headless Chromium: the page is loaded once and then
# fetches chart.png again every ten seconds without reloading itself,
# shows the new picture once the server hands out another one, and says
# under it when that picture was made (its Last-Modified date).
#
# The server gives the page picture A for the first two requests of
# chart.png (the <img> of the page and its first fetch), then picture B.
source "$(dirname "$0")/lib.sh"
web_begin
root=$web_dir/site
mkdir -p "$root"
cp "$WEB_SOURCE/dist/web/index.html" "$root/"
first=$WEB_SOURCE/tests/render/golden/worked_example.png
second=$WEB_SOURCE/tests/render/golden/long_others.png
web_serve "$root" --charts "$first" "$second" --switch-after 2

# 25 s of the page's time: the fetch on load, then at 10 s and at 20 s.
web_chromium "$WEB_URL/index.html" 25 --screenshot="$web_dir/shot.png" >/dev/null
[[ -s $web_dir/shot.png ]] || fail "Chromium took no screenshot (see $web_dir/chromium.log)"
web_shows_picture "$web_dir/shot.png" "$second" || fail "the page does not show the second picture (see $web_dir/shot.png)"
log "after 25 s the page shows the second picture"

pages=$(grep -c '^/index.html$' "$web_dir/requests.log" || true)
charts=$(grep -c '^/chart.png' "$web_dir/requests.log" || true)
((pages == 1)) || fail "the page was loaded $pages times, not once"
((charts >= 4)) || fail "chart.png was asked for $charts times, expected the <img>, then a fetch at 0, 10 and 20 s"
log "one page load, $charts requests of chart.png"

# The same run for the text: the line under the chart gives the date of the
# second picture (2 February 2002).
: >"$web_dir/requests.log"
web_chromium "$WEB_URL/index.html" 25 --dump-dom >"$web_dir/dom.html"
updated=$(sed -n 's:.*<p id="updated">\([^<]*\)</p>.*:\1:p' "$web_dir/dom.html")
log "the line under the chart: \"$updated\""
[[ $updated == "Last updated "*"2002"* ]] || fail "the line under the chart does not give the second picture's date"
log "PASS"
