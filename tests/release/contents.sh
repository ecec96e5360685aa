#!/usr/bin/env bash
# What the release archives hold: their checksums; the project's version in
# their names and in kestrel.exe's version information; kestrel.exe's
# icon, the one in dist/; each kestrel.exe built for its zip's processor
# (x64, x86) and importing only what Windows 7 SP1 has, the zip's files at
# its top (Extract All makes the folder);
# beside the programs, the files of dist/ unchanged
# (help, sample setup file, the sample log it names, the copyright file; in the Linux archives
# the Linux help, the icon's PNG, the web page and install-desktop-entry.sh)
# and nothing else; each Linux program built for its archive's processor
# (x86-64, 64-bit ARM, 32-bit ARM with hard float), in the archives and in
# the Debian packages alike; the packages' desktop entry and AppStream
# metainfo clean for desktop-file-validate and appstreamcli; the Windows
# installers (x64, x86): the zip's files, the per-user properties (no
# elevation asked), the version, the samples' component attributes (never
# overwritten, left by the uninstaller), the Start menu entry; one
# UpgradeCode, two product codes, either replacing the other at the same
# version.
#
# Environment: RELEASE_DIR, the folder of the archives.
set -euo pipefail
: "${RELEASE_DIR:?}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
support=$source_dir/tests/support
log() { echo "[$(date +%T)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$RELEASE_DIR" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the archives"
version=$(sed -n 's/^project(Kestrel VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
windows=kestrel-$version-windows-x64
windows32=kestrel-$version-windows-x86
linux=kestrel-$version-linux-x86_64
pi64=kestrel-$version-linux-aarch64
pi32=kestrel-$version-linux-armhf
pi6=kestrel-$version-linux-armv6
debs=()
for tag in deb12 deb13; do
    for arch in amd64 arm64 armhf; do debs+=("kestrel_${version}-1~${tag}u1_$arch.deb"); done
done
sources=("kestrel_$version.orig.tar.gz" "kestrel_$version-1.debian.tar.xz" "kestrel_$version-1.dsc")
# The repository's public key when the release was signed.
keyring=()
[[ ! -f $RELEASE_DIR/kestrel-archive-keyring.gpg ]] || keyring=(kestrel-archive-keyring.gpg)
expected=$(printf '%s\n' "$windows.msi" "$windows.zip" "$windows32.msi" "$windows32.zip" "$linux.tar.gz" "$pi64.tar.gz" "$pi32.tar.gz" "$pi6.tar.gz" "${sources[@]}" "${debs[@]}" "${keyring[@]}" | sort | tr '\n' ' ')
[[ $(cut -d' ' -f3 "$RELEASE_DIR/SHA256SUMS" | sort | tr '\n' ' ') == "$expected" ]] ||
    fail "SHA256SUMS does not list exactly: $expected"

# As Extract All does: into a folder named after the zip.
for folder in "$windows" "$windows32"; do
    unzip -q "$RELEASE_DIR/$folder.zip" -d "$work/$folder"
done
for folder in "$linux" "$pi64" "$pi32"; do
    tar -xzf "$RELEASE_DIR/$folder.tar.gz" -C "$work"
done
# pe_format FILE: the Windows program's format, as mingw's objdump names it.
pe_format() { x86_64-w64-mingw32-objdump -f "$1" | sed -n 's/.*file format //p'; }
for row in "$windows pei-x86-64" "$windows32 pei-i386"; do
    folder=${row% *}
    listing=$(cd "$work/$folder" && find . -mindepth 1 | sort | tr '\n' '|')
    [[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./copyright|./kestrel.exe|./spots.log|" ]] ||
        fail "$folder.zip holds: $listing"
    for name in "Kestrel Help.txt" KestrelUS003.set spots.log copyright; do
        cmp -s "$source_dir/dist/$name" "$work/$folder/$name" || fail "$folder/$name is not dist/$name"
    done
    format=$(pe_format "$work/$folder/kestrel.exe")
    [[ $format == "${row##* }" ]] || fail "$folder/kestrel.exe is $format, not ${row##* }"
done
bash "$source_dir/tests/release/windows7_imports.sh" "$work/$windows/kestrel.exe" "$work/$windows32/kestrel.exe" >&2 ||
    fail "a zip's kestrel.exe imports what Windows 7 SP1 lacks"
# elf_machine FILE: the Machine line of the program's ELF header, with the
# ARM float ABI where it has one.
elf_machine() {
    local header
    header=$(readelf -h "$1") || return 1
    sed -n 's/^ *Machine: *//p' <<<"$header"
    grep -o 'hard-float ABI' <<<"$header" || true
}
# machine_of ARCH: what elf_machine says of a program built for ARCH.
machine_of() {
    case $1 in
        x86_64|amd64) echo "Advanced Micro Devices X86-64" ;;
        aarch64|arm64) echo "AArch64" ;;
        armhf) printf 'ARM\nhard-float ABI\n' ;;
    esac
}
for folder in "$linux" "$pi64" "$pi32"; do
    listing=$(cd "$work/$folder" && find . -mindepth 1 | sort | tr '\n' '|')
    [[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./copyright|./install-desktop-entry.sh|./kestrel|./kestrel-render|./kestrel.png|./spots.log|./web|./web/index.html|" ]] ||
        fail "$folder holds: $listing"
    for pair in "Kestrel Help.txt:linux/Kestrel Help.txt" KestrelUS003.set:KestrelUS003.set spots.log:spots.log copyright:copyright \
        kestrel.png:kestrel.png web/index.html:web/index.html install-desktop-entry.sh:linux/install-desktop-entry.sh; do
        cmp -s "$source_dir/dist/${pair#*:}" "$work/$folder/${pair%%:*}" || fail "$folder/${pair%%:*} is not dist/${pair#*:}"
    done
    for name in kestrel kestrel-render install-desktop-entry.sh; do
        [[ -x $work/$folder/$name ]] || fail "$folder/$name is not executable"
    done
    machine=$(machine_of "${folder##*-linux-}")
    for program in kestrel kestrel-render; do
        got=$(elf_machine "$work/$folder/$program") || fail "$folder/$program is not an ELF program"
        [[ $got == "$machine" ]] || fail "$folder/$program is built for \"$got\", not \"$machine\""
    done
done
log "all archives hold the programs, built for their processors, and the files of dist/"

# Each package: the programs in /usr/bin, built for its architecture, the
# samples in /usr/share/kestrel, the desktop entry, icon, manual pages,
# documentation and user service.
for deb in "${debs[@]}"; do
    arch=${deb##*_}
    arch=${arch%.deb}
    [[ $(dpkg-deb -f "$RELEASE_DIR/$deb" Architecture) == "$arch" ]] || fail "$deb is not for $arch"
    rm -rf "$work/deb-$arch"
    dpkg-deb -x "$RELEASE_DIR/$deb" "$work/deb-$arch"
    deb_version=${deb#kestrel_}
    deb_version=${deb_version%_*}
    [[ $(dpkg-deb -f "$RELEASE_DIR/$deb" Version) == "$deb_version" ]] || fail "$deb has version $(dpkg-deb -f "$RELEASE_DIR/$deb" Version)"
    # The armhf package refuses an ARMv6 board in its preinst, as built.
    if [[ $arch == armhf ]]; then
        dpkg-deb -e "$RELEASE_DIR/$deb" "$work/control-$arch"
        bash "$source_dir/tests/install/preinst_armv6.sh" "$work/control-$arch/preinst" >&2 ||
            fail "$deb: its preinst does not refuse ARMv6 and accept ARMv7 as it should"
        rm -rf "$work/control-$arch"
    fi
    depends=$(dpkg-deb -f "$RELEASE_DIR/$deb" Depends)
    for needed in libqt6widgets6 qt6-qpa-plugins xdg-utils libc6; do
        [[ $depends == *"$needed"* ]] || fail "$deb does not depend on $needed: $depends"
    done
    # Without it Qt falls back to X11 (XWayland) on a Wayland desktop.
    [[ $(dpkg-deb -f "$RELEASE_DIR/$deb" Recommends) == *qt6-wayland* ]] || fail "$deb does not recommend qt6-wayland"
    for path in usr/bin/kestrel usr/bin/kestrel-render; do
        [[ -x $work/deb-$arch/$path ]] || fail "$deb holds no program $path"
    done
    for name in "Kestrel Help.txt" KestrelUS003.set spots.log web/index.html; do
        [[ -f "$work/deb-$arch/usr/share/kestrel/$name" ]] || fail "$deb holds no usr/share/kestrel/$name"
    done
    cmp -s "$source_dir/dist/KestrelUS003.set" "$work/deb-$arch/usr/share/kestrel/KestrelUS003.set" || fail "the package's setup file is not dist/'s"
    cmp -s "$source_dir/dist/spots.log" "$work/deb-$arch/usr/share/kestrel/spots.log" || fail "the package's sample log is not dist/'s"
    for path in usr/share/applications/kestrel.desktop usr/share/man/man1/kestrel.1.gz usr/share/man/man1/kestrel-render.1.gz \
        usr/share/doc/kestrel/copyright usr/share/doc/kestrel/changelog.Debian.gz usr/lib/systemd/user/kestrel-chart.service usr/lib/systemd/user/kestrel-web.service \
        usr/share/metainfo/org.example.kestrel.metainfo.xml; do
        [[ -f $work/deb-$arch/$path ]] || fail "$deb holds no $path"
    done
    [[ -n $(find "$work/deb-$arch/usr/share/icons/hicolor" -name kestrel.png) ]] || fail "$deb holds no hicolor kestrel.png"
    grep -qx 'Exec=kestrel' "$work/deb-$arch/usr/share/applications/kestrel.desktop" || fail "the package's desktop entry does not start kestrel"
    desktop-file-validate "$work/deb-$arch/usr/share/applications/kestrel.desktop" || fail "$deb: desktop-file-validate finds fault with kestrel.desktop"
    metainfo=$work/deb-$arch/usr/share/metainfo/org.example.kestrel.metainfo.xml
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 ||
        fail "$deb: appstreamcli finds fault with the metainfo: $(cat "$work/appstream.txt")"
    grep -q '<launchable type="desktop-id">kestrel.desktop</launchable>' "$metainfo" || fail "$deb: the metainfo does not launch kestrel.desktop"
    for program in kestrel kestrel-render; do
        got=$(elf_machine "$work/deb-$arch/usr/bin/$program") || fail "$deb: $program is not an ELF program"
        [[ $got == "$(machine_of "$arch")" ]] || fail "$deb: $program is built for \"$got\""
    done
done
log "the packages hold the programs, built for their architectures, samples, desktop entry, metainfo, icon, manual pages, documentation and service"

# Each installer: the zip's files, installed per user without elevation,
# the samples never overwritten and left behind, the Start menu entry.
# check_installer FOLDER PLATFORM: FOLDER.msi against the unpacked
# FOLDER.zip, the summary's platform PLATFORM (x64, Intel).
#
# table NAME: the rows of a table of the package $msi, tab-separated.
table() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
# cell TABLE KEY COLUMN: one cell of the row whose first column is KEY.
cell() { table "$1" | awk -F'\t' -v key="$2" -v column="$3" '$1 == key { print $column }'; }
check_installer() {
    local windows=$1 platform=$2
    msi=$RELEASE_DIR/$windows.msi
    (mkdir "$work/msi-$windows" && cd "$work/msi-$windows" && msiextract "$msi" >/dev/null) || fail "msiextract cannot read $windows.msi"
    listing=$(cd "$work/msi-$windows" && find . -mindepth 1 | sort | tr '\n' '|')
    [[ $listing == "./Programs|./Programs/Kestrel|./Programs/Kestrel/Kestrel Help.txt|./Programs/Kestrel/KestrelUS003.set|./Programs/Kestrel/copyright|./Programs/Kestrel/kestrel.exe|./Programs/Kestrel/spots.log|" ]] ||
        fail "$windows.msi holds: $listing"
    for name in kestrel.exe "Kestrel Help.txt" KestrelUS003.set spots.log copyright; do
        cmp -s "$work/$windows/$name" "$work/msi-$windows/Programs/Kestrel/$name" || fail "$windows.msi: $name is not the zip's"
    done
    summary=$(msiinfo suminfo "$msi")
    word_count=$(sed -n 's/^Source: \([0-9]*\).*/\1/p' <<<"$summary")
    # Word Count: 2 compressed files, 8 no elevation asked (per user).
    ((word_count == 10)) || fail "$windows.msi's Word Count is ${word_count:-missing}, not 10 (compressed, no elevation)"
    grep -qx "Template: $platform;1033" <<<"$summary" || fail "$windows.msi is not for $platform: $(grep Template <<<"$summary")"
    # The one identity of Kestrel to Windows Installer: a package with another
    # UpgradeCode would install a second Kestrel beside the first.
    for pair in ALLUSERS=2 MSIINSTALLPERUSER=1 ProductName=Kestrel "ProductVersion=$version" \
        "UpgradeCode={348D63D6-4AD1-425A-9CF2-DE90C893A072}" ARPPRODUCTICON=kestrel.ico; do
        got=$(cell Property "${pair%%=*}" 2)
        [[ $got == "${pair#*=}" ]] || fail "$windows.msi: ${pair%%=*} is \"$got\", not \"${pair#*=}\""
    done
    # (The Icon table is not exported: msiinfo would write its pictures into
    # the working folder.)
    streams=$(msiinfo streams "$msi")
    grep -qx 'Icon.kestrel.ico' <<<"$streams" || fail "the installer holds no icon kestrel.ico"
    [[ $(cell Directory INSTALLDIR 3)/$(cell Directory "$(cell Directory INSTALLDIR 2)" 3) == Kestrel/Programs &&
        $(cell Directory "$(cell Directory INSTALLDIR 2)" 2) == LocalAppDataFolder ]] ||
        fail "the installer does not install into LocalAppDataFolder\\Programs\\Kestrel"
    # Each file's component attributes: 128 never overwrite, 16 permanent.
    for row in "KestrelUS003.set 144" "spots.log 144" "kestrel.exe 0" "Kestrel Help.txt 0" "copyright 0"; do
        name=${row% *}
        component=$(table File | awk -F'\t' -v name="$name" '$3 == name { print $2 }')
        attributes=$(cell Component "$component" 4)
        [[ -n $component && $((attributes & 144)) == "${row##* }" ]] ||
            fail "$name: component \"$component\" with attributes \"$attributes\", wanted never-overwrite and permanent ${row##* }"
    done
    # Directory, name, target, icon and working folder of each shortcut.
    shortcuts=$(table Shortcut | awk -F'\t' '{ print $2 "|" $3 "|" $5 "|" $9 "|" $12 }')
    [[ $shortcuts == "ProgramMenuFolder|Kestrel|[INSTALLDIR]kestrel.exe|kestrel.ico|INSTALLDIR" ]] ||
        fail "the installer's shortcuts: ${shortcuts:-none}"
    # The older Kestrel is removed inside the new installation's transaction.
    removal=$(cell InstallExecuteSequence RemoveExistingProducts 3)
    initialize=$(cell InstallExecuteSequence InstallInitialize 3)
    [[ -n $removal && -n $initialize ]] && ((removal > initialize)) ||
        fail "RemoveExistingProducts ($removal) is not after InstallInitialize ($initialize)"
    # Older versions and this one are replaced (this one: the other processor's
    # package; 513, the maximum inclusive); a newer one is only detected (2),
    # to refuse a downgrade.
    upgrades=$(table Upgrade | awk -F'\t' '{ print $2 "|" $3 "|" $5 "|" $7 }' | sort | tr '\n' ' ')
    [[ $upgrades == "$version||2|WIX_DOWNGRADE_DETECTED |$version|513|WIX_UPGRADE_DETECTED " ]] ||
        fail "$windows.msi's upgrade rows: $upgrades"
    # The dialogs of a double-click install: the progress just before the
    # installation runs, the end (-1) and a failure (-3); Finish starts
    # Kestrel from its folder when ticked (windows_install.sh runs them).
    execute=$(cell InstallUISequence ExecuteAction 3)
    progress=$(cell InstallUISequence ProgressDlg 3)
    [[ -n $progress && -n $execute ]] && ((progress < execute)) &&
        [[ $(cell InstallUISequence ExitDialog 3) == -1 && $(cell InstallUISequence FatalError 3) == -3 ]] ||
        fail "$windows.msi's dialogs are not in its user interface sequence: $(table InstallUISequence | tr '\t\n' ' |')"
    [[ $(table CustomAction | awk -F'\t' '$1 == "StartKestrel" { print $2 "|" $3 "|" $4 }') == '226|INSTALLDIR|"[INSTALLDIR]kestrel.exe"' ]] ||
        fail "$windows.msi does not start kestrel.exe from its folder"
    product_codes+=("$(cell Property ProductCode 2)")
    log "$windows.msi: per user, no elevation, version $version, the samples never overwritten and permanent"
}
product_codes=()
check_installer "$windows" x64
check_installer "$windows32" Intel
[[ ${product_codes[0]} != "${product_codes[1]}" ]] || fail "the x64 and x86 installers share the product code ${product_codes[0]}"

for folder in "$windows" "$windows32"; do
    python3 "$support/exe_resources.py" "$work/$folder/kestrel.exe" "$source_dir/dist/kestrel.ico" "$version" ||
        fail "$folder/kestrel.exe's icon or version information is wrong"
done
log "PASS"
