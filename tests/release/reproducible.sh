#!/usr/bin/env bash
# scripts/release.sh run twice on the last commit, in two work folders at
# different paths, each building from nothing: the archives and SHA256SUMS
# of the two runs are identical byte for byte, and no program in them
# holds the path it was built at. The second run builds one of the six
# Debian packages again, a cross build (bookworm armhf, in a fresh root as
# in the first run), which must be the first run's bytes; the native
# build's programs are compared by release_debian_rebuild, whose rebuild of
# the .dsc gives the Debian 13 amd64 package's programs. The first run's
# apt repository made again from its packages gives the same indexes and
# Release files.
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
second_debian="bookworm:armhf"
# The commit's time, the release's SOURCE_DATE_EPOCH, as the runs start.
epoch=$(git -C "$source_dir" log -1 --format=%ct)
for run in a b; do
    args=()
    if [[ $run == a ]]; then work=$work_a; else work=$work_b args=(--debian "$second_debian"); fi
    log "release run $run in $work"
    "$source_dir/scripts/release.sh" --work "$work" --out "$RELEASE_BUILD/$run/out" "${args[@]}" ||
        fail "scripts/release.sh failed in run $run"
done

a=$RELEASE_BUILD/a/out b=$RELEASE_BUILD/b/out
names=$(cd "$a" && ls)
log "made: $(tr '\n' ' ' <<<"$names")"
for name in windows-x64.msi windows-x64.zip windows-x86.msi windows-x86.zip linux-x86_64.tar.gz linux-aarch64.tar.gz linux-armhf.tar.gz linux-armv6.tar.gz \
    .orig.tar.gz -1.debian.tar.xz -1.dsc \
    ~deb12u1_amd64.deb ~deb12u1_arm64.deb ~deb12u1_armhf.deb ~deb13u1_amd64.deb ~deb13u1_arm64.deb ~deb13u1_armhf.deb \
    apt SHA256SUMS; do
    [[ $names == *"$name"* ]] || fail "run a made no *$name"
done
# Run b: everything but the five packages it left out, and their lines in
# SHA256SUMS.
expected_b=$(grep -v -E '~deb13u1_(amd64|arm64|armhf)\.deb$|~deb12u1_(amd64|arm64)\.deb$' <<<"$names")
[[ $(cd "$b" && ls) == "$expected_b" ]] || fail "run b made $(cd "$b" && ls | tr '\n' ' '), not $(tr '\n' ' ' <<<"$expected_b")"
differing=()
while read -r name; do
    [[ $name == SHA256SUMS || $name == apt ]] && continue
    cmp -s "$a/$name" "$b/$name" || differing+=("$name")
done <<<"$expected_b"
while read -r line; do
    grep -q -x -F "$line" "$a/SHA256SUMS" || differing+=("SHA256SUMS: $line")
done <"$b/SHA256SUMS"
if ((${#differing[@]})); then
    fail "not the same in both runs: ${differing[*]} (compare the staged folders $work_a/stage and $work_b/stage, e.g. with diffoscope)"
fi
log "both runs made the same bytes"

# The repository's indexes again from run a's packages.
again=$RELEASE_BUILD/b/apt-again
rm -rf "$again"
(cd "$a" && env -u KESTREL_SIGNING_KEY SOURCE_DATE_EPOCH="$epoch" \
    "$source_dir/scripts/make-apt-repo.sh" "$again" "$RELEASE_BUILD/b/no-keyring.gpg" kestrel_*.deb) ||
    fail "make-apt-repo.sh failed on run a's packages"
diff -r -q -x InRelease -x Release.gpg "$a/apt" "$again" >&2 || fail "the apt repository made again differs"
rm -rf "$again"
log "the apt repository made again from the packages is the same"

for work in "$work_a" "$work_b"; do
    while IFS= read -r -d '' file; do
        ! grep -q -a -F "$work" "$file" || fail "$file holds its build path $work"
    done < <(find "$work/stage" -type f -print0)
done
# The Debian packages were built in /build/ARCH/kestrel-VERSION of their roots.
for deb in "$a"/kestrel_*.deb; do
    rm -rf "$RELEASE_BUILD/a/deb-files"
    dpkg-deb -x "$deb" "$RELEASE_BUILD/a/deb-files"
    ! grep -r -q -a -E "/build/(amd64|arm64|armhf)/kestrel-" "$RELEASE_BUILD/a/deb-files" ||
        fail "$(basename "$deb") holds its build path"
done
rm -rf "$RELEASE_BUILD/a/deb-files"
log "no build path in the archives' files or the packages"
# The builds are not needed any more; the archives are.
rm -rf "$work_a" "$work_b"
log "PASS"
