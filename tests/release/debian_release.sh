#!/usr/bin/env bash
# The Debian packages of one release (SUITE: bookworm or trixie) as its
# operators get them, in a fresh root of that release made from the mirror
# (scripts/debian-root.sh):
#
# - the release's apt repository, signed with a key made for the test and
#   thrown away, added as the one .sources file of docs/debian.md (file://);
#   apt-get install kestrel brings the ~debNNu1 build;
# - the autopkgtests of debian/tests, run as autopkgtest runs them (from
#   the unpacked source package, their Depends installed, stderr a failure
#   unless allowed): kestrel-render draws the reference picture, and an
#   ordinary user's first start on Xvfb makes their folder, shows that
#   picture without a report and ends with 0 on a close request;
# - a user's Kestrel folder made by kestrel-render --user-folder; the
#   repository then gets a build of a higher version (~debNNu2, the amd64
#   package with its version raised), apt-get upgrade brings it and the
#   folder stays as it was, and so it does after apt-get purge, which takes
#   the programs away;
# - arm64 and armhf (no foreign root runs here): apt's resolver installs
#   kestrel with APT::Architecture of that processor against the release's
#   lists and the repository (an empty system's state), and the package's
#   kestrel-render, under qemu-user with the libraries apt chose unpacked
#   (dpkg -x), draws the x86-64 picture.
#
# Environment: RELEASE_DIR, the release's folder; DEBIAN_TEST_BUILD, a
# folder for the root (made afresh, removed when the test passes);
# KESTREL_APT_CACHE (optional), apt's downloads kept between roots.
set -euo pipefail
suite=${1:?usage: debian_release.sh bookworm|trixie}
: "${RELEASE_DIR:?}" "${DEBIAN_TEST_BUILD:?}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/support/processes.sh"
case $suite in
bookworm) tag=deb12 ;;
trixie) tag=deb13 ;;
*) fail "no Debian release $suite" ;;
esac
(($(id -u) == 0)) || fail "needs root for the root's mounts and chroot"
mapfile -t debs < <(find "$RELEASE_DIR" -maxdepth 1 -name "kestrel_*~${tag}u1_*.deb" | sort)
((${#debs[@]} == 3)) || fail "not three kestrel_*~${tag}u1_*.deb in $RELEASE_DIR: ${debs[*]}"
dsc=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel_*.dsc' -print -quit)
[[ -n $dsc ]] || fail "no .dsc in $RELEASE_DIR"

work=$DEBIAN_TEST_BUILD/$suite
root=$work/root
rm -rf "$work"
mkdir -p "$work"
# gpg-agent's socket lies in GNUPGHOME, and a socket's path holds at most
# 107 bytes: the key's home is a short private folder, not under $work.
GNUPGHOME=$(make_short_dir)
export GNUPGHOME
debian_cleanup() {
    local status=$?
    set +e
    gpgconf --kill all 2>/dev/null
    rm -rf "$GNUPGHOME"
    if ((status == 0)) && ! grep -q " $root/" /proc/mounts; then
        rm -rf "$work"
    else
        log "kept $work"
    fi
    exit "$status"
}
trap debian_cleanup EXIT
trap 'exit 130' INT TERM

# The test's signing key, without a passphrase, gone with the test.
chmod 0700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key 'Kestrel test archive <test@example.org>' ed25519 sign 1d 2>/dev/null
gpg --batch --quiet --pinentry-mode loopback --passphrase '' --export-secret-keys --armor >"$work/test-key.asc"
repo() { KESTREL_SIGNING_KEY=$work/test-key.asc "$source_dir/scripts/make-apt-repo.sh" "$root/srv/kestrel-apt" "$work/keyring.gpg" "$@"; }

log "$suite: a fresh root"
"$source_dir/scripts/debian-root.sh" make "$suite" "$root" dpkg-dev
in_root() { DEBIAN_ROOT_APT_CACHE=${KESTREL_APT_CACHE:-} "$source_dir/scripts/debian-root.sh" run "$root" "$@"; }
repo "${debs[@]}"
install -D -m 0644 "$work/keyring.gpg" "$root/usr/share/keyrings/kestrel-archive-keyring.gpg"
mkdir -p "$root/build"
cp "$dsc" "${dsc%-*}".orig.tar.gz "${dsc%.dsc}".debian.tar.xz "$root/build/"
# The operator's .sources file, with the repository's address here.
sed -n '/^    Types: deb$/,/^    Signed-By:/s/^    //p' "$source_dir/docs/debian.md" |
    sed "s|^URIs: .*|URIs: file:///srv/kestrel-apt|; s|^Suites: .*|Suites: $suite|" \
        >"$root/etc/apt/sources.list.d/kestrel.sources"
grep -q '^Signed-By: /usr/share/keyrings/kestrel-archive-keyring.gpg$' "$root/etc/apt/sources.list.d/kestrel.sources" ||
    fail "docs/debian.md has no .sources file with Signed-By the keyring"

in_root "set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get -q update --error-on=any >/dev/null
apt-get -q install -y --no-install-recommends kestrel >/build/install.log
version=\$(dpkg-query -W -f='\${Version}' kestrel)
[[ \$version == *~${tag}u1 ]] || { echo \"installed kestrel \$version, not the ${tag} build\" >&2; exit 1; }
echo \"installed kestrel \$version from the signed repository\" >&2" || fail "the install from the repository failed"

# The autopkgtests, as autopkgtest runs them.
cp "$source_dir/tests/release/autopkgtest_run.sh" "$root/build/"
in_root "cd /build && dpkg-source --no-check -x $(basename "$dsc") src >/dev/null && bash /build/autopkgtest_run.sh /build/src /build/autopkgtest" ||
    fail "the autopkgtests failed"

# A user's folder, kept through an upgrade and a purge.
in_root "set -euo pipefail
useradd --create-home --shell /bin/sh operator1
setpriv --reuid=operator1 --regid=operator1 --init-groups -- env -i HOME=/home/operator1 PATH=/usr/bin:/bin \
    kestrel-render --user-folder /home/operator1/chart.png
cd /home/operator1/.config/kestrel && { stat -c '%n %a %U %Y' . *; sha256sum -- *; } >/build/folder-before.txt" ||
    fail "kestrel-render --user-folder did not make the user's folder"
amd64_deb=$(printf '%s\n' "${debs[@]}" | grep '_amd64\.deb$')
rm -rf "$work/higher"
mkdir -p "$work/higher"
dpkg-deb -R "$amd64_deb" "$work/higher/tree"
higher=$(dpkg-deb -f "$amd64_deb" Version)
higher=${higher%u1}u2
sed -i "s/^Version: .*/Version: $higher/" "$work/higher/tree/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz --build "$work/higher/tree" "$work/higher/kestrel_${higher}_amd64.deb" >/dev/null
repo "$work/higher/kestrel_${higher}_amd64.deb"
in_root "set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get -q update --error-on=any >/dev/null
apt-get -q upgrade -y >/build/upgrade.log
[[ \$(dpkg-query -W -f='\${Version}' kestrel) == $higher ]] || { echo 'apt-get upgrade did not bring $higher' >&2; cat /build/upgrade.log >&2; exit 1; }
cd /home/operator1/.config/kestrel && { stat -c '%n %a %U %Y' . *; sha256sum -- *; } | cmp -s - /build/folder-before.txt ||
    { echo 'the upgrade changed the user folder' >&2; exit 1; }
apt-get -q purge -y kestrel >/dev/null
[[ ! -e /usr/bin/kestrel && ! -e /usr/share/kestrel ]] || { echo 'the purge left the programs' >&2; exit 1; }
cd /home/operator1/.config/kestrel && { stat -c '%n %a %U %Y' . *; sha256sum -- *; } | cmp -s - /build/folder-before.txt ||
    { echo 'the purge changed the user folder' >&2; exit 1; }
echo 'upgraded to $higher and purged; the user folder as it was' >&2" || fail "the upgrade or the purge failed"

# The other processors: apt's answer for an empty system of each, and the
# package's kestrel-render under qemu-user with the libraries apt chose.
for arch in arm64 armhf; do
    case $arch in arm64) qemu=qemu-aarch64 ;; armhf) qemu=qemu-arm ;; esac
    # qemu-user-static's emulator on Debian 12, qemu-user's own (static) from 13 on.
    ! command -v "$qemu-static" >/dev/null || qemu+=-static
    in_root "set -euo pipefail
state=/build/$arch
mkdir -p \$state/lists/partial \$state/cache/archives/partial \$state/sysroot && : >\$state/status
opts=(-q -o APT::Architecture=$arch -o APT::Architectures::=$arch -o Dir::State::Lists=\$state/lists
      -o Dir::State::status=\$state/status -o Dir::Cache=\$state/cache -o Debug::NoLocking=1)
apt-get \"\${opts[@]}\" update --error-on=any >/dev/null
apt-get \"\${opts[@]}\" -s install --no-install-recommends kestrel >\$state/simulated.txt
grep -q '^Inst kestrel (.*~${tag}u1 .*\\[$arch\\])' \$state/simulated.txt ||
    { cat \$state/simulated.txt >&2; echo 'apt does not install kestrel on $arch' >&2; exit 1; }
apt-get \"\${opts[@]}\" install --no-install-recommends --download-only -y kestrel >/dev/null
# apt takes packages of a file: repository where they lie, not into its cache.
kestrel_deb=/srv/kestrel-apt/\$(apt-cache \"\${opts[@]}\" show kestrel | sed -n 's/^Filename: //p' | head -n1)
[[ -f \$kestrel_deb && \$kestrel_deb == *_${arch}.deb ]] || { echo \"no $arch kestrel in the repository\" >&2; exit 1; }
for deb in \$state/cache/archives/*.deb \$kestrel_deb; do dpkg -x \"\$deb\" \$state/sysroot; done
# What usrmerge makes of an installed system: /lib is usr/lib. Debian 12's
# packages still put the loader and libc into /lib: merged here, so that
# every library the loader looks for is found in the sysroot (qemu's -L
# takes the host's file of that name where the sysroot has none, and the
# host may hold another release's libraries of this processor).
for d in lib bin sbin; do
    if [[ -d \$state/sysroot/\$d && ! -L \$state/sysroot/\$d ]]; then
        mkdir -p \$state/sysroot/usr/\$d
        cp -a \$state/sysroot/\$d/. \$state/sysroot/usr/\$d/
        rm -rf \$state/sysroot/\$d
    fi
    [[ -e \$state/sysroot/\$d ]] || ln -s usr/\$d \$state/sysroot/\$d
done
echo \"$arch: apt installs \$(grep -c '^Inst ' \$state/simulated.txt) packages with kestrel\" >&2" ||
        fail "$arch: apt's resolver or the download failed"
    sysroot=$root/build/$arch/sysroot
    "$qemu" -L "$sysroot" "$sysroot/usr/bin/kestrel-render" --linux-paths "$sysroot/usr/share/kestrel" "$work/$arch.png" ||
        fail "$arch: kestrel-render failed under $qemu"
    compare -metric AE "$source_dir/debian/tests/samples.png" "$work/$arch.png" null: 2>/dev/null ||
        fail "$arch: kestrel-render drew another picture than on x86-64 (see $work/$arch.png)"
    log "$arch: kestrel-render under $qemu draws the x86-64 picture"
done
log "PASS"
