#!/usr/bin/env bash
# Installs, on Debian 12 (bookworm) or 13 (trixie), the packages that
# building, testing and running Kestrel need, and only those that are
# missing. Needs root for apt-get.
#
#     scripts/install-deps.sh             every group: what scripts/test.sh needs
#     scripts/install-deps.sh GROUP...    only those groups (scripts/run.sh
#                                         asks for build, linux and, without
#                                         a display, screen; or build,
#                                         windows and screen with --wine)
#     scripts/install-deps.sh --list GROUP...
#                                         prints the packages, installs nothing
#
# A package named NAME:ARCH is ARCH's (a Raspberry Pi build's libraries);
# its architecture is added to dpkg's foreign ones first.
set -euo pipefail

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

# The names that differ between the releases.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case $release in
    bookworm)
        # qemu-user's own emulators are dynamic executables here; the
        # static ones are qemu-user-static's qemu-ARCH-static.
        qemu_user=qemu-user-static
        ;;
    trixie)
        # qemu-user's emulators are static; qemu-user-static is only a
        # transitional package that pulls in qemu-user-binfmt, which would
        # register the emulators with the kernel: the tests call them
        # themselves.
        qemu_user=qemu-user
        ;;
    *)
        echo "install-deps: Debian 12 (bookworm) or 13 (trixie) expected, found '${release:-unknown}'; trying trixie's names" >&2
        qemu_user=qemu-user
        ;;
esac

# The packages by purpose; a group is one line.
pi_libs=(qt6-base-dev qt6-qpa-plugins libgtest-dev libgmock-dev libpng-dev libxxhash-dev)
declare -A groups=(
    # Configure and build any preset; python3 runs the tools and the spot generator.
    [build]="cmake ninja-build g++ python3 pkg-config"
    # The Linux program: Qt 6, its libraries, the help's opener and a font.
    [linux]="qt6-base-dev qt6-qpa-plugins libpng-dev libxxhash-dev fonts-dejavu-core xdg-utils"
    # A private X display where there is none, and its screenshots.
    [screen]="xvfb x11-utils imagemagick xdotool"
    # The Windows programs: the mingw-w64 cross compilers and Wine, 64-bit
    # and 32-bit (wine32:i386 runs the 32-bit kestrel.exe, preset win32).
    [windows]="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine32:i386"
    # The unit tests and the benchmarks (convert makes their pictures).
    [tests]="googletest libgtest-dev libgmock-dev libbenchmark-dev strace faketime git imagemagick"
    # The checks of the installed files (desktop entry, metainfo).
    [install]="desktop-file-utils appstream"
    # The stage that builds and tests in a fresh system of the other Debian release.
    [debian]="mmdebstrap"
    # The end-to-end tests: X11 with and without a window manager, Wayland (sway runs
    # as a user of its own: useradd), the web page.
    [e2e]="passwd xvfb x11-utils x11-xserver-utils xdotool imagemagick openbox sway grim wtype wayvnc qt6-wayland chromium icoutils"
    # The release archives, the Windows installers, and the Debian packages:
    # fresh roots of each release (scripts/debian-packages.sh), the apt
    # repository and its signature (gpg-agent holds the key while gpg signs).
    [release]="passwd dpkg-dev lintian systemd wixl msitools unzip mmdebstrap apt-utils gpg gpg-agent xz-utils"
    # The sanitizer and fuzz builds: this release's clang and its compiler-rt.
    [fuzz]="clang libclang-rt-dev"
    # The Raspberry Pi builds (presets linux-aarch64 and linux-armhf):
    # Debian's cross compilers, the target's libraries from Debian's
    # multiarch packages (Qt's host tools such as moc stay those of
    # qt6-base-dev above), and qemu-user to run the tests and the program.
    # The ARMv6 build (preset linux-armv6, static) takes armel's cross
    # compiler and the armel libraries of armel_packages below.
    [pi]="crossbuild-essential-arm64 crossbuild-essential-armhf crossbuild-essential-armel $qemu_user ${pi_libs[*]/%/:arm64} ${pi_libs[*]/%/:armhf}"
)
# The ARMv6 build's static libpng, zlib, xxHash and GoogleTest: armel's,
# unpacked into a root of their own (cmake/linux-armel.cmake) rather than
# installed: Debian's security archive has no armel, so libc6:armel never
# matches this machine's libc6, which installed armel packages would need.
armel_root=/opt/kestrel-armel
armel_packages=(libpng-dev:armel zlib1g-dev:armel libxxhash-dev:armel libgtest-dev:armel libgmock-dev:armel)

list_only=0
if [[ ${1:-} == --list ]]; then
    list_only=1
    shift
fi
selected=("$@")
((${#selected[@]})) || selected=("${!groups[@]}")
packages=()
for group in "${selected[@]}"; do
    if [[ -z ${groups[$group]+set} ]]; then
        echo "install-deps: no group '$group'; the groups: ${!groups[*]}" >&2
        exit 2
    fi
    read -r -a words <<<"${groups[$group]}"
    packages+=("${words[@]}")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

want_armel=0
[[ " ${selected[*]} " != *" pi "* ]] || want_armel=1

if ((list_only)); then
    printf '%s\n' "${packages[@]}"
    if ((want_armel)); then
        printf '%s (unpacked into /opt/kestrel-armel)\n' "${armel_packages[@]}"
    fi
    exit 0
fi

native=$(dpkg --print-architecture)
foreign=$(dpkg --print-foreign-architectures)
for p in "${packages[@]}" $( ((want_armel)) && echo "${armel_packages[@]}"); do
    [[ $p == *:* ]] || continue
    arch=${p#*:}
    if [[ $arch != "$native" ]] && ! grep -qx "$arch" <<<"$foreign"; then
        "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
        foreign+=$'\n'$arch
    fi
done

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

# armel_from_bookworm DIR: the armel libraries of Debian 12 into DIR, from
# package lists of its own (nothing of this machine's apt changes). For a
# Debian 13 whose mirror lists armel packages it does not serve (seen
# here: 404 for files of trixie's armel pool): Debian 12 is the newest
# release whose armel pool it serves whole. They are static libraries of C and of
# GoogleTest, which this release's newer armel compiler links as well.
armel_from_bookworm() {
    local dir=$1 apt_dir mirror
    mirror=$("$(dirname "$0")/debian-mirror.sh") || return 1
    echo "install-deps: this release's armel packages cannot be fetched; taking Debian 12's from $mirror" >&2
    # One release's set, not some of each.
    rm -f "$dir"/*.deb
    apt_dir=$(mktemp -d)
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/status"
    echo "deb [arch=armel signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" >"$apt_dir/sources.list"
    local opts=(-qq -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status="$apt_dir/status" -o Dir::Cache="$apt_dir/cache"
        -o APT::Architecture=armel -o APT::Architectures::=armel -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    apt-get "${opts[@]}" update
    (cd "$dir" && apt-get "${opts[@]}" download "${armel_packages[@]%:armel}")
    rm -rf "$apt_dir"
}

# The armel root: the candidates' versions, unpacked again when one changes.
if ((want_armel)); then
    armel_wanted=$(apt-cache policy "${armel_packages[@]}" | awk '/^[^ ]/ { p = $1 } /Candidate:/ { print p $2 }')
    if [[ $armel_wanted == *"(none)"* ]]; then
        "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
        armel_wanted=$(apt-cache policy "${armel_packages[@]}" | awk '/^[^ ]/ { p = $1 } /Candidate:/ { print p $2 }')
    fi
    if [[ $(cat "$armel_root/packages" 2>/dev/null) != "$armel_wanted" ]]; then
        echo "install-deps: unpacking ${armel_packages[*]} into $armel_root"
        armel_debs=$(mktemp -d)
        chmod 777 "$armel_debs"  # apt-get download writes as _apt
        if ! (cd "$armel_debs" && apt-get -o DPkg::Lock::Timeout=900 download -qq "${armel_packages[@]}"); then
            armel_from_bookworm "$armel_debs"
        fi
        "${sudo_cmd[@]}" rm -rf "$armel_root"
        for deb in "$armel_debs"/*.deb; do "${sudo_cmd[@]}" dpkg -x "$deb" "$armel_root"; done
        "${sudo_cmd[@]}" tee "$armel_root/packages" <<<"$armel_wanted" >/dev/null
        rm -rf "$armel_debs"
    fi
fi
