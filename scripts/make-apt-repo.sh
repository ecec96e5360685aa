#!/usr/bin/env bash
# The project's apt repository:
#
#   scripts/make-apt-repo.sh REPO KEYRING DEB...
#
# puts the packages DEB... (kestrel_VERSION-1~deb12u1_ARCH.deb and
# ~deb13u1) into REPO/pool/main/k/kestrel/ beside those already there and
# writes the indexes of every package in the pool anew: dists/bookworm for
# the deb12 builds and dists/trixie for the deb13 ones, component main,
# amd64, arm64 and armhf (Packages, .gz, .xz, made with apt-ftparchive), and
# each release's Release file, dated SOURCE_DATE_EPOCH when it is set.
#
# Signing: KESTREL_SIGNING_KEY names the key, either as an id or fingerprint
# in the keyring of GNUPGHOME (gpg's default when unset), or as the path of
# a file holding the secret key (imported into a keyring made for the run
# and removed after it); KESTREL_SIGNING_PASSPHRASE_FILE, if the key has a
# passphrase. Each Release gets InRelease and Release.gpg, and the public
# key is written to KEYRING (a binary keyring for apt's Signed-By). The key
# is never printed or copied anywhere else. Without KESTREL_SIGNING_KEY the
# repository is left unsigned, KEYRING is not written, and this says so.
set -euo pipefail
repo=${1:?usage: make-apt-repo.sh REPO KEYRING DEB...}
keyring=${2:?usage: make-apt-repo.sh REPO KEYRING DEB...}
shift 2
log() { echo "make-apt-repo: $*" >&2; }
arches=(amd64 arm64 armhf)
pool=pool/main/k/kestrel

mkdir -p "$repo/$pool"
for deb; do cp "$deb" "$repo/$pool/"; done
cd "$repo"
rm -rf dists
date=$(LC_ALL=C date -u -R ${SOURCE_DATE_EPOCH:+-d "@$SOURCE_DATE_EPOCH"})
all=$(mktemp)
trap 'rm -f "$all"' EXIT
apt-ftparchive packages "$pool" >"$all"
for pair in bookworm:deb12 trixie:deb13; do
    suite=${pair%%:*} tag=${pair#*:}
    for arch in "${arches[@]}"; do
        dir=dists/$suite/main/binary-$arch
        mkdir -p "$dir"
        # The stanzas of this release's builds for this architecture, in
        # the order of their file names (apt-ftparchive's is the folder's).
        python3 - "$all" "$arch" "~${tag}u" >"$dir/Packages" <<'PY'
import re, sys
path, arch, tag = sys.argv[1:]
stanzas = [s for s in open(path).read().split("\n\n") if s.strip()]
def field(s, name):
    m = re.search(r"^%s: (.*)$" % name, s, re.M)
    return m.group(1) if m else ""
chosen = [s for s in stanzas if field(s, "Architecture") == arch and tag in field(s, "Version")]
for s in sorted(chosen, key=lambda s: field(s, "Filename")):
    sys.stdout.write(s.strip("\n") + "\n\n")
PY
        gzip -9nk "$dir/Packages"
        xz -9k "$dir/Packages"
    done
    apt-ftparchive \
        -o APT::FTPArchive::Release::Origin=Kestrel \
        -o APT::FTPArchive::Release::Label=Kestrel \
        -o APT::FTPArchive::Release::Suite="$suite" \
        -o APT::FTPArchive::Release::Codename="$suite" \
        -o APT::FTPArchive::Release::Date="$date" \
        -o APT::FTPArchive::Release::Architectures="${arches[*]}" \
        -o APT::FTPArchive::Release::Components=main \
        -o APT::FTPArchive::Release::Description="Kestrel for Debian $suite" \
        release "dists/$suite" >"dists/$suite/Release.new"
    mv "dists/$suite/Release.new" "dists/$suite/Release"
done

if [[ -z ${KESTREL_SIGNING_KEY:-} ]]; then
    log "no KESTREL_SIGNING_KEY: the repository in $repo is UNSIGNED (apt takes it only with [trusted=yes])"
    rm -f "$keyring"
    exit 0
fi
gpg_args=(--batch --quiet --no-tty)
key=$KESTREL_SIGNING_KEY
if [[ -f $key ]]; then
    home=$(mktemp -d)
    trap 'gpgconf --homedir "$home" --kill all 2>/dev/null || true; rm -rf "$home" "$all"' EXIT
    gpg_args+=(--homedir "$home")
    gpg "${gpg_args[@]}" --import "$key" 2>/dev/null || { log "the key file could not be imported"; exit 1; }
    key=$(gpg "${gpg_args[@]}" --list-secret-keys --with-colons | awk -F: '/^fpr:/ {print $10; exit}')
fi
[[ -z ${KESTREL_SIGNING_PASSPHRASE_FILE:-} ]] ||
    gpg_args+=(--pinentry-mode loopback --passphrase-file "$KESTREL_SIGNING_PASSPHRASE_FILE")
for suite in bookworm trixie; do
    rm -f "dists/$suite/InRelease" "dists/$suite/Release.gpg"
    gpg "${gpg_args[@]}" --local-user "$key" --digest-algo SHA512 --clearsign \
        --output "dists/$suite/InRelease" "dists/$suite/Release"
    gpg "${gpg_args[@]}" --local-user "$key" --digest-algo SHA512 --armor --detach-sign \
        --output "dists/$suite/Release.gpg" "dists/$suite/Release"
done
gpg "${gpg_args[@]}" --export "$key" >"$keyring"
[[ -s $keyring ]] || { log "no public key for the signing key"; exit 1; }
log "signed the repository in $repo; its public key is $keyring"
