#!/usr/bin/env bash
# dist/kestrel.ico, dist/kestrel.png and the theme's sizes in dist/icons/
# are what tools/icon/make_icon.py draws: after a change to the drawing, run
# it and commit its output.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/tools/icon/make_icon.py" "$work"
drawn=$(cd "$work" && find . -type f | LC_ALL=C sort)
committed=$(cd "$source_dir/dist" && find . -type f \( -name 'kestrel.ico' -o -name 'kestrel.png' -o -path './icons/*' \) | LC_ALL=C sort)
if [[ $drawn != "$committed" ]]; then
    echo "FAIL: make_icon.py draws $(tr '\n' ' ' <<<"$drawn")but dist/ holds $(tr '\n' ' ' <<<"$committed")" >&2
    exit 1
fi
while IFS= read -r name; do
    if ! cmp -s "$work/$name" "$source_dir/dist/$name"; then
        echo "FAIL: dist/${name#./} is not what tools/icon/make_icon.py draws; run it and commit dist/kestrel.ico, dist/kestrel.png and dist/icons/" >&2
        exit 1
    fi
done <<<"$drawn"
echo "PASS: the committed icons are the drawn ones"
