#!/usr/bin/env bash
# dist/kestrel.ico and dist/kestrel.png are what tools/icon/make_icon.py
# draws: after a change to the drawing, run it and commit its output.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/tools/icon/make_icon.py" "$work"
for name in kestrel.ico kestrel.png; do
    if ! cmp -s "$work/$name" "$source_dir/dist/$name"; then
        echo "FAIL: dist/$name is not what tools/icon/make_icon.py draws; run it and commit dist/kestrel.ico and dist/kestrel.png" >&2
        exit 1
    fi
done
echo "PASS: the committed icon is the drawn one"
