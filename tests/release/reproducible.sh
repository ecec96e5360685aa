#!/usr/bin/env bash
# scripts/release.sh run twice on the last commit, in two work folders at
# different paths, each building from nothing: the archives and SHA256SUMS
# of the two runs are identical byte for byte, and no program in them
# holds the path it was built at.
#
# Environment: RELEASE_BUILD, a folder for the two runs. The archives of the
# first run stay in RELEASE_BUILD/a/out for the tests that unpack them.
set -euo pipefail
: "${RELEASE_BUILD:?}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
log() { echo "[$(date +%T)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

rm -rf "$RELEASE_BUILD/a" "$RELEASE_BUILD/b"
work_a=$RELEASE_BUILD/a/work
work_b=$RELEASE_BUILD/b/another/work
for run in a b; do
    if [[ $run == a ]]; then work=$work_a; else work=$work_b; fi
    log "release run $run in $work"
    "$source_dir/scripts/release.sh" --work "$work" --out "$RELEASE_BUILD/$run/out" ||
        fail "scripts/release.sh failed in run $run"
done

names=$(cd "$RELEASE_BUILD/a/out" && ls)
log "made: $(tr '\n' ' ' <<<"$names")"
for name in windows-x64.msi windows-x64.zip windows-x86.msi windows-x86.zip linux-x86_64.tar.gz linux-aarch64.tar.gz linux-armhf.tar.gz linux-armv6.tar.gz _amd64.deb _arm64.deb _armhf.deb SHA256SUMS; do
    [[ $names == *"$name"* ]] || fail "run a made no *$name"
done
[[ $names == "$(cd "$RELEASE_BUILD/b/out" && ls)" ]] || fail "the two runs made different files"
differing=()
while read -r name; do
    cmp -s "$RELEASE_BUILD/a/out/$name" "$RELEASE_BUILD/b/out/$name" || differing+=("$name")
done <<<"$names"
if ((${#differing[@]})); then
    fail "not the same in both runs: ${differing[*]} (compare the staged folders $work_a/stage and $work_b/stage, e.g. with diffoscope)"
fi
log "both runs made the same bytes"

for work in "$work_a" "$work_b"; do
    while IFS= read -r -d '' file; do
        ! grep -q -a -F "$work" "$file" || fail "$file holds its build path $work"
    done < <(find "$work/stage" -type f -print0)
done
log "no build path in the archives' files"
# The builds are not needed any more; the archives are.
rm -rf "$work_a" "$work_b"
log "PASS"
