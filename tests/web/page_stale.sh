#!/usr/bin/env bash
# dist/web/index.html when the program that draws its chart stops: while
# `kestrel-render --every 1` replaces chart.png the line under the chart
# says when it was last updated; once kestrel-render has stopped and the
# picture is older than three of the page's intervals (30 s), the line
# says since when the chart has not changed and that kestrel-render may
# have stopped.
source "$(dirname "$0")/lib.sh"
: "${KESTREL_RENDER:?}"
web_begin

# The line under the chart after loading the page and letting it run 25 s
# of its own time (its fetches at 10 and 20 s): updated_line VARIABLE
updated_line() {
    web_chromium "$WEB_URL/index.html" 25 --dump-dom >"$web_dir/dom.html"
    printf -v "$1" '%s' "$(sed -n 's:.*<p id="updated"[^>]*>\([^<]*\)</p>.*:\1:p' "$web_dir/dom.html")"
}

web_follow_samples
web_serve "$site"

updated_line line
log "kestrel-render running, the line under the chart: \"$line\""
[[ $line == "Last updated "* ]] || fail "the page does not say when the chart was last updated"

kill -TERM "$render_pid"
status=0
wait "$render_pid" || status=$?
((status == 0)) || fail "kestrel-render ended with status $status on SIGTERM, not 0"
stopped_at=$(stat -c %Y "$site/chart.png")
log "kestrel-render stopped; the last picture is of $(date -u -d "@$stopped_at" +%T)"

# Three intervals of the page and a little more on the server's clock.
while (($(date +%s) < stopped_at + 33)); do sleep 1; done
updated_line line
log "kestrel-render stopped 33 s ago, the line under the chart: \"$line\""
[[ $line == "Not updated since "*"may have stopped" ]] ||
    fail "the page does not say that the chart is stale and that its program may have stopped"
[[ $line == *"$(TZ=UTC date -u -d "@$stopped_at" +%-I:%M:%S)"* ]] ||
    fail "the line does not give the time of the last picture"
log "PASS"
