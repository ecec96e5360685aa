#!/usr/bin/env bash
# Installs, on Debian 12, the packages that building, testing and running
# Kestrel need, and only those that are missing. Needs root for apt-get.
set -euo pipefail

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

packages=(
  cmake ninja-build g++ python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libxxhash-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix
  wine64 xvfb xdotool imagemagick x11-utils x11-xserver-utils openbox
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core xdg-utils
  chromium icoutils git unzip
  strace desktop-file-utils pkg-config
  dpkg-dev lintian systemd
  wixl msitools faketime
  sway grim wtype wayvnc qt6-wayland appstream
  # The Debian packages (scripts/debian-packages.sh): fresh roots of each
  # release, the apt repository and its signature.
  mmdebstrap apt-utils gpg xz-utils
)

# The Raspberry Pi builds (presets linux-aarch64 and linux-armhf): Debian's
# cross compilers, the target's libraries from Debian's multiarch packages
# (Qt's host tools such as moc stay those of qt6-base-dev above), and
# qemu-user-static to run the tests and the program.
pi_arches=(arm64 armhf)
packages+=(crossbuild-essential-arm64 crossbuild-essential-armhf qemu-user-static)
for arch in "${pi_arches[@]}"; do
  for p in qt6-base-dev qt6-qpa-plugins libgtest-dev libgmock-dev libpng-dev libxxhash-dev; do
    packages+=("$p:$arch")
  done
done
foreign=$(dpkg --print-foreign-architectures)
for arch in "${pi_arches[@]}"; do
  if ! grep -qx "$arch" <<<"$foreign"; then
    "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
  fi
done

native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
  # A name without an architecture means this machine's (or "all"); the
  # query lists every architecture installed, one line each, read whole
  # rather than piped into a reader that may stop early.
  wanted=${p#*:}
  [[ $p == *:* ]] || wanted="$native|all"
  lines=$(dpkg-query -W -f='${Status} ${Architecture}\n' "${p%%:*}" 2>/dev/null || true)
  if ! grep -qxE "install ok installed ($wanted)" <<<"$lines"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
