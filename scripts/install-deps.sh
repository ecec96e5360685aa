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
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine64 wine32:i386 xvfb xdotool imagemagick x11-utils x11-xserver-utils openbox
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
# wine32:i386 runs the 32-bit kestrel.exe (preset win32) under Wine.
foreign=$(dpkg --print-foreign-architectures)
for arch in "${pi_arches[@]}" i386; do
  if ! grep -qx "$arch" <<<"$foreign"; then
    "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
  fi
done

# The ARMv6 build (preset linux-armv6, static): Debian's armel cross
# compiler, and armel's static libpng, zlib, xxHash and GoogleTest unpacked
# into a root of their own (cmake/linux-armel.cmake) rather than installed:
# Debian's security archive has no armel, so libc6:armel never matches this
# machine's libc6, which installed armel packages would need.
packages+=(crossbuild-essential-armel)
armel_root=/opt/kestrel-armel
armel_packages=(libpng-dev:armel zlib1g-dev:armel libxxhash-dev:armel libgtest-dev:armel libgmock-dev:armel)
grep -qx armel <<<"$foreign" || "${sudo_cmd[@]}" dpkg --add-architecture armel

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

# The armel root: the candidates' versions, unpacked again when one changes.
armel_wanted=$(apt-cache policy "${armel_packages[@]}" | awk '/^[^ ]/ { p = $1 } /Candidate:/ { print p $2 }')
if [[ $armel_wanted == *"(none)"* ]]; then
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  armel_wanted=$(apt-cache policy "${armel_packages[@]}" | awk '/^[^ ]/ { p = $1 } /Candidate:/ { print p $2 }')
fi
if [[ $(cat "$armel_root/packages" 2>/dev/null) != "$armel_wanted" ]]; then
  echo "install-deps: unpacking ${armel_packages[*]} into $armel_root"
  armel_debs=$(mktemp -d)
  chmod 777 "$armel_debs"  # apt-get download writes as _apt
  (cd "$armel_debs" && apt-get -o DPkg::Lock::Timeout=900 download -qq "${armel_packages[@]}")
  "${sudo_cmd[@]}" rm -rf "$armel_root"
  for deb in "$armel_debs"/*.deb; do "${sudo_cmd[@]}" dpkg -x "$deb" "$armel_root"; done
  "${sudo_cmd[@]}" tee "$armel_root/packages" <<<"$armel_wanted" >/dev/null
  rm -rf "$armel_debs"
fi
