#!/usr/bin/env bash
# dist/web/index.html on a phone's screen, 412 CSS pixels wide: the picture
# fills the page's width, its pixels scaled sharply (no colour but the
# chart's own sixteen, where a smooth scaling would blend neighbours); a
# tap on it shows it at its full 640 pixels, the page scrolling sideways,
# and a second tap fits it again, also once the picture has been replaced
# by a refresh. On a wide screen it stays at 640 pixels.
source "$(dirname "$0")/lib.sh"
web_begin
root=$web_dir/site
mkdir -p "$root"
cp "$WEB_SOURCE/dist/web/index.html" "$root/"
chart=$WEB_SOURCE/tests/render/golden/worked_example.png
web_serve "$root" --charts "$chart" "$chart" --switch-after 1

# A page of the test's own, from the same server, holds the chart page in a
# frame of the phone's width and taps the picture after a refresh (the
# page's own time runs 25 s: the picture is replaced at 0, 10 and 20 s). It
# writes the widths it measured into its own text for --dump-dom.
cat >"$root/phone.html" <<'PAGE'
<!DOCTYPE html>
<html><body style="margin:0">
<iframe id="phone" src="index.html" style="width:412px;height:800px;border:0"></iframe>
<pre id="measured">not measured</pre>
<script>
"use strict";
const phone = document.getElementById("phone");
function width() {
  const page = phone.contentDocument;
  return Math.round(page.getElementById("chart").getBoundingClientRect().width);
}
function tap() { phone.contentDocument.getElementById("chart").click(); }
phone.addEventListener("load", function () {
  const widths = [];
  setTimeout(function () {
    const page = phone.contentDocument;
    widths.push("fit " + width());
    widths.push("rendering " + getComputedStyle(page.getElementById("chart")).imageRendering);
    tap();
    widths.push("tapped " + width());
    widths.push("scrolls " + (page.getElementById("frame").scrollWidth > page.getElementById("frame").clientWidth));
  }, 5000);
  setTimeout(function () {
    widths.push("after a refresh " + width());
    tap();
    widths.push("tapped again " + width());
    document.getElementById("measured").textContent = widths.join("; ");
  }, 22000);
});
</script>
</body></html>
PAGE

web_chromium "$WEB_URL/phone.html" 25 --dump-dom >"$web_dir/dom.html"
measured=$(sed -n 's:.*<pre id="measured">\([^<]*\)</pre>.*:\1:p' "$web_dir/dom.html")
log "measured: $measured"
# 412 pixels less the page's margins of 16 on each side.
[[ $measured == "fit 380; rendering pixelated; tapped 640; scrolls true; after a refresh 640; tapped again 380" ]] ||
    fail "the picture on a phone's width: \"$measured\""

# Sharp: a screenshot of the phone's screen (at 2.625 device pixels a CSS
# pixel, as such a phone has) holds no colour the chart does not have.
WEB_WINDOW=412,800 WEB_SCALE=2.625 web_chromium "$WEB_URL/index.html" 3 --screenshot="$web_dir/phone.png" >/dev/null
[[ -s $web_dir/phone.png ]] || fail "Chromium took no screenshot (see $web_dir/chromium.log)"
read -r width height < <(identify -format '%w %h\n' "$web_dir/phone.png")
log "the phone's screenshot is ${width}x$height"
# The chart's part of the screen: below the margin, 380 CSS pixels wide.
convert "$web_dir/phone.png" -crop "$((380 * 21 / 8))x$((285 * 21 / 8))+$((16 * 21 / 8 + 2))+$((16 * 21 / 8 + 2))" \
    +repage "$web_dir/phone-chart.png"
chart_colours=$(convert "$chart" -unique-colors txt:- | tail -n +2 | awk '{print $3}' | sort -u)
shot_colours=$(convert "$web_dir/phone-chart.png" -unique-colors txt:- | tail -n +2 | awk '{print $3}' | sort -u)
extra=$(comm -13 <(echo "$chart_colours") <(echo "$shot_colours") | wc -l)
((extra == 0)) || fail "$extra colours in the phone's picture that the chart does not have: scaled smoothly (see $web_dir/phone.png)"
log "the picture on the phone holds only the chart's $(echo "$shot_colours" | wc -l) colours"

# A wide screen shows it at its own size.
web_chromium "$WEB_URL/index.html" 3 --screenshot="$web_dir/wide.png" >/dev/null
web_shows_picture "$web_dir/wide.png" "$chart" || fail "the page on a wide screen does not show the picture at its size"
log "PASS"
