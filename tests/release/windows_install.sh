#!/usr/bin/env bash
# windows_install.sh x64|x86: a Windows installer as an operator meets it,
# under Wine in a prefix made afresh for the run (one wineboot), one step
# after another in that prefix:
#
# 1. `msiexec /i PACKAGE /qn` puts kestrel.exe, the help, the copyright file
#    and the samples into the user's AppData\Local\Programs\Kestrel, the
#    Start menu entry "Kestrel" naming kestrel.exe there with that working
#    folder, and an uninstall entry with the name and version. It shows no
#    dialog and starts nothing.
# 2. Kestrel started from that entry shows the chart that kestrel-render
#    (from the Linux archive of the same release) draws for the folder, and
#    no message box.
# 3. The operator edits the setup file and puts a file of their own in the
#    folder; the package built again with a higher version (and a kestrel.exe
#    that differs) installs over it: both are kept, kestrel.exe is the new
#    one, one Kestrel is installed.
# 4. `msiexec /x` removes kestrel.exe, the help, the entry and the shortcut,
#    and leaves the setup file, the log and the operator's file.
# 5. Bad input left in the folder, then an install: it finishes (Wine's
#    installer does; Windows' may instead fail with its own message and roll
#    back), and nothing of the operator's is changed. Then uninstalled again.
# 6. A double-click install (`msiexec /i PACKAGE`, the full user interface):
#    the progress dialog and its bar, then the end dialog; Enter on its
#    Finish, with "Start Kestrel now" ticked, starts Kestrel from the folder,
#    which shows the chart; msiexec ends with 0.
# 7. The other processor's package of the same version (x86 for x64 and
#    the other way round) installed over it: one Kestrel in the installed
#    programs, its kestrel.exe the other's, the operator's files kept. Then
#    uninstalled.
#
# Environment: RELEASE_DIR, the folder of the release archives; E2E_BUILD, a
# folder of this test's own (the prefix and the run folders).
#
# The desktop is the wine one of tests/e2e (wine32 for x86: Xvfb, the guard,
# the window and picture checks); the program it would start from the run
# folder is not used here: Kestrel is started from the Start menu entry the
# install made, and by the installer.
case ${1:-} in
x64) E2E_DESKTOP=wine other=x86 ;;
x86) E2E_DESKTOP=wine32 other=x64 ;;
*) echo "usage: windows_install.sh x64|x86" >&2; exit 2 ;;
esac
arch=$1
source "$(dirname "$0")/../e2e/desktop.sh"
source "$E2E_SUPPORT/release_start.sh"
: "${RELEASE_DIR:?}" "${E2E_BUILD:?}"
readonly SOURCE_DIR=$(cd "$E2E_DIR/../.." && pwd)
package=$(find "$RELEASE_DIR" -maxdepth 1 -name "kestrel-*-windows-$arch.msi" -print -quit)
other_package=$(find "$RELEASE_DIR" -maxdepth 1 -name "kestrel-*-windows-$other.msi" -print -quit)
tarball=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel-*-linux-x86_64.tar.gz' -print -quit)
[[ -n $package && -n $other_package && -n $tarball ]] || fail "no $arch and $other installers and Linux archive in $RELEASE_DIR"
version=$(sed -n 's/^project(Kestrel VERSION \([0-9][0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
newer=$((${version%%.*} + 1)).0

# A fresh prefix: wait for the guard of an earlier run of this test (it may
# still be ending that run's Wine), then make it from nothing.
wine_wait_guard "$E2E_BUILD" || fail "an earlier run is still being cleaned up"
rm -rf "$E2E_BUILD/wineprefix" "$E2E_BUILD/e2e-runs"
wine_use_prefix "$E2E_BUILD/wineprefix"
log "creating the Wine prefix $WINEPREFIX"
trap wine_stop_server EXIT
wine_prepare_prefix
trap - EXIT

# The package's own files, for the comparisons and the newer package; taken
# out before the run folder exists, as the desktop starts from a program file.
mkdir -p "$E2E_BUILD/e2e-runs"
extracted=$(mktemp -d "$E2E_BUILD/e2e-runs/package.XXXXXX")
(cd "$extracted" && msiextract "$package" >/dev/null) || fail "msiextract could not read $package"
packaged=$extracted/Programs/Kestrel
[[ -f $packaged/kestrel.exe ]] || fail "$package holds no Programs/Kestrel/kestrel.exe"
KESTREL_EXE=$packaged/kestrel.exe
desktop_begin
mv "$extracted" "$run_dir/package"
packaged=$run_dir/package/Programs/Kestrel
# msiexec is given the package's Windows path on the run folder's drive,
# short wherever the release folder is.
cp "$package" "$run_dir/"
package=$run_dir/$(basename "$package")
if [[ -n $other_package ]]; then
    cp "$other_package" "$run_dir/"
    other_package=$run_dir/$(basename "$other_package")
fi

# msi ACTION PACKAGE NAME: msiexec /ACTION PACKAGE /qn, its log in NAME.log
# and Wine's trace of its installer in NAME.trace; sets msi_status.
msi() {
    msi_status=0
    WINEDEBUG=-all,trace+msi "$WINE" msiexec "/$1" "$(winpath "$2")" /qn /l*v "$(winpath "$run_dir/$3.log")" \
        >/dev/null 2>"$run_dir/$3.trace" || msi_status=$?
    log "msiexec /$1 $(basename "$2"): exit status $msi_status (log $run_dir/$3.log)"
}
# The installer's dialogs that TRACE shows created, one a line, and whether
# it ran the start of Kestrel ("StartKestrel").
dialogs_created() { grep -a -o 'dialog_create L"[A-Za-z]*"' "$1" | sed 's/.*L"\(.*\)"/\1/' | grep -v -x -e MigrateFeatureStates || true; }
started_kestrel() { grep -a -q 'Handling custom action L"StartKestrel"' "$1"; }
# winpath UNIX_PATH: the Windows name of a file under Wine.
winpath() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# The Kestrel entries among the installed programs (per-user entries are
# under HKCU on Windows; Wine keeps them under HKLM, those of a 32-bit
# package in its 32-bit view, Wow6432Node), one "NAME VERSION" line each.
uninstall_entries() {
    local key
    for key in HKCU\\Software HKLM\\Software HKLM\\Software\\Wow6432Node; do
        "$WINE" reg query "$key\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r' |
            awk '/^HKEY_/ { if (name == "Kestrel") print name, shown; name = ""; shown = "" }
                 $1 == "DisplayName" { name = $3 }
                 $1 == "DisplayVersion" { shown = $3 }
                 END { if (name == "Kestrel") print name, shown }'
    done
}

# snapshot: what the operator has in the folder, everything but the
# program's files: each entry's kind and mode, each file's hash.
snapshot() {
    (
        cd "$folder" &&
            find . -mindepth 1 ! -name kestrel.exe ! -name 'Kestrel Help.txt' ! -name copyright -printf '%p %y %m\n' | LC_ALL=C sort &&
            find . -type f ! -name kestrel.exe ! -name 'Kestrel Help.txt' ! -name copyright -print0 | LC_ALL=C sort -z | xargs -0r sha256sum
    )
}

# windows_env NAME: the value of an environment variable under Wine.
windows_env() { "$WINE" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
local_app_data=$(windows_env LOCALAPPDATA)
start_menu="$(windows_env APPDATA)\Microsoft\Windows\Start Menu\Programs"
folder_windows="$local_app_data\\Programs\\Kestrel"
folder=$(unixpath "$folder_windows")
shortcut=$(unixpath "$start_menu\\Kestrel.lnk")
[[ $folder == */AppData/Local/Programs/Kestrel ]] || fail "the user's program folder is $folder"
log "the user's Kestrel folder: $folder_windows"

# ------------------------------------------------------------ 1. install
msi i "$package" install
((msi_status == 0)) || fail "the install failed with exit status $msi_status"
listing=$(cd "$folder" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' '|')
[[ $listing == "./Kestrel Help.txt|./KestrelUS003.set|./copyright|./kestrel.exe|./spots.log|" ]] || fail "$folder holds: $listing"
for name in kestrel.exe "Kestrel Help.txt" KestrelUS003.set spots.log copyright; do
    cmp -s "$packaged/$name" "$folder/$name" || fail "the installed $name is not the package's"
done
cmp -s "$SOURCE_DIR/dist/KestrelUS003.set" "$folder/KestrelUS003.set" || fail "the installed setup file is not dist/'s"
[[ -f $shortcut ]] || fail "no Start menu entry $shortcut"
target=$(python3 "$E2E_SUPPORT/shell_link.py" "$shortcut" target) || fail "cannot read $shortcut"
working=$(python3 "$E2E_SUPPORT/shell_link.py" "$shortcut" working-dir) || fail "$shortcut has no working folder"
[[ ${target,,} == "${folder_windows,,}\\kestrel.exe" ]] || fail "the shortcut names $target"
[[ ${working%\\} == "$folder_windows" ]] || fail "the shortcut's working folder is $working"
python3 "$E2E_SUPPORT/shell_link.py" "$shortcut" icon >/dev/null || fail "the shortcut has no icon"
entries=$(uninstall_entries)
[[ $entries == "Kestrel $version" ]] || fail "the installed programs list: ${entries:-no Kestrel}"
[[ -z $(dialogs_created "$run_dir/install.trace") ]] || fail "/qn showed the dialogs $(dialogs_created "$run_dir/install.trace" | tr '\n' ' ')"
! started_kestrel "$run_dir/install.trace" && ! wine_program_pid kestrel.exe >/dev/null || fail "/qn started Kestrel"
log "installed: the files, the shortcut to $target in $working, the entry \"$entries\"; no dialog, Kestrel not started"

# ------------------------------------------------------------ 2. start
release_linux_render "$tarball"
release_expected "$render" "$folder"
# As the Start menu does: the shortcut's program in its working folder
# (Wine's `start` of a .lnk does not wait for the program it starts). Wine
# traces each message box that opens (driver_box_count).
(cd "$(unixpath "$working")" && WINEDEBUG=-all,trace+msgbox exec "$wine_program_loader" "$target" \
    >"$run_dir/stdout.txt" 2>"$run_dir/stderr.txt") &
program_pid=$!
driver_wait_window 60
wait_client_shows "$expected" 30
(($(driver_box_count) == 0)) || fail "a message box opened (see $run_dir/stderr.txt)"
log "started from the Start menu entry: the chart that kestrel-render draws, no box"
# The next steps replace kestrel.exe: end everything of this prefix.
wine_stop_server
wait "$program_pid" 2>/dev/null || true
program_pid=""

# ------------------------------------------------------------ 3. upgrade
printf 'C:\\Decoder\\spots.log\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n' >"$folder/KestrelUS003.set"
echo "the operator's own notes" >"$folder/notes.txt"
kept=$(snapshot)
staged=$run_dir/newer
cp -r "$packaged" "$staged"
echo "a newer build" >>"$staged/kestrel.exe"
SOURCE_DATE_EPOCH=$(date +%s) python3 "$SOURCE_DIR/scripts/make_msi.py" "$staged" "$newer" "$run_dir/newer.msi" ||
    fail "could not build the package of version $newer"
msi i "$run_dir/newer.msi" upgrade
((msi_status == 0)) || fail "the upgrade failed with exit status $msi_status"
[[ $(snapshot) == "$kept" ]] || fail "the upgrade changed the operator's files: $(diff <(echo "$kept") <(snapshot))"
cmp -s "$staged/kestrel.exe" "$folder/kestrel.exe" || fail "kestrel.exe is not the newer one"
entries=$(uninstall_entries)
[[ $entries == "Kestrel $newer" ]] || fail "after the upgrade the installed programs list: ${entries:-no Kestrel}"
[[ -f $shortcut ]] || fail "the upgrade took the Start menu entry away"
log "upgraded to $newer: the edited setup file and the operator's file kept, kestrel.exe the new one"

# ------------------------------------------------------------ 4. uninstall
msi x "$run_dir/newer.msi" uninstall
((msi_status == 0)) || fail "the uninstall failed with exit status $msi_status"
for name in kestrel.exe "Kestrel Help.txt" copyright; do
    [[ ! -e $folder/$name ]] || fail "the uninstall left $name"
done
[[ ! -e $shortcut ]] || fail "the uninstall left the Start menu entry"
[[ -z $(uninstall_entries) ]] || fail "the uninstall left the entry $(uninstall_entries)"
[[ $(snapshot) == "$kept" ]] || fail "the uninstall changed the operator's files: $(diff <(echo "$kept") <(snapshot))"
log "uninstalled: program, help, shortcut and entry gone; setup file, log and the operator's file kept"

# ------------------------------------------------------------ 5. bad input
# Each row: a name, then the shell commands that put the bad input into the
# folder (which holds the operator's setup file, the log and notes.txt).
bad_inputs=(
    "setup file read-only|chmod a-w KestrelUS003.set"
    "a folder where the sample log goes|rm spots.log && mkdir spots.log && echo mine >spots.log/inside.txt"
)
for row in "${bad_inputs[@]}"; do
    name=${row%%|*}
    (cd "$folder" && eval "${row#*|}") || fail "$name: could not prepare the folder"
    kept=$(snapshot)
    msi i "$package" "bad-${name// /-}"
    ((msi_status == 0)) || fail "$name: the install failed with exit status $msi_status"
    [[ $(snapshot) == "$kept" ]] || fail "$name: the install changed the operator's files: $(diff <(echo "$kept") <(snapshot))"
    cmp -s "$packaged/kestrel.exe" "$folder/kestrel.exe" || fail "$name: kestrel.exe is not installed"
    msi x "$package" "bad-${name// /-}-uninstall"
    ((msi_status == 0)) || fail "$name: the uninstall failed with exit status $msi_status"
    [[ $(snapshot) == "$kept" ]] || fail "$name: the uninstall changed the operator's files"
    log "$name: installed and uninstalled, the operator's files unchanged"
done

# ------------------------------------------------------------ 6. double-click
# The folder as a first install leaves it, so that Kestrel shows the chart.
chmod -R u+w "$folder"
rm -rf "$folder/spots.log"
cp "$packaged/KestrelUS003.set" "$packaged/spots.log" "$folder/"
release_expected "$render" "$folder"
# Kestrel, started by the installer, inherits the trace: its boxes show in
# it too.
(WINEDEBUG=-all,trace+msi,trace+msgbox exec "$WINE" msiexec /i "$(winpath "$package")" >/dev/null 2>"$run_dir/double-click.trace") &
msi_pid=$!
helper_pids+=("$msi_pid")
end_dialog() { grep -a -q 'dialog_create L"ExitDialog"' "$run_dir/double-click.trace" && xdotool search --name '^Kestrel Setup$' >/dev/null 2>&1; }
wait_until 90 "the installer's end dialog" end_dialog || fail "no end dialog (see $run_dir/double-click.trace)"
[[ $(dialogs_created "$run_dir/double-click.trace" | tr '\n' ' ') == "ProgressDlg ExitDialog " ]] ||
    fail "the installer showed the dialogs $(dialogs_created "$run_dir/double-click.trace" | tr '\n' ' ')"
grep -a -q 'dialog_handle_event progress:' "$run_dir/double-click.trace" || fail "the progress bar never moved"
[[ -f $folder/kestrel.exe && $(uninstall_entries) == "Kestrel $version" ]] || fail "the end dialog came before the install"
# Enter is Finish, with "Start Kestrel now" ticked. The dialog takes keys
# a moment after it opens: the key goes again until no dialog of the
# installer is left (the progress one, going as the end one comes, has the
# same title and takes no Enter).
for attempt in 1 2 3 4 5 6; do
    dialog=$(xdotool search --name '^Kestrel Setup$' 2>/dev/null | head -n1 || true)
    [[ -n $dialog ]] || break
    sleep 0.5
    xdotool windowfocus "$dialog" 2>/dev/null || true
    xdotool key Return 2>/dev/null || true
    wait_until 3 "the dialog to close" wine_gone "$dialog" 2>/dev/null || true
done
wait_until 30 "msiexec to end" eval '! kill -0 "$msi_pid" 2>/dev/null' || fail "msiexec still runs after Finish"
msi_status=0
wait "$msi_pid" || msi_status=$?
helper_pids=()
((msi_status == 0)) || fail "the double-click install ended with exit status $msi_status"
started_kestrel "$run_dir/double-click.trace" || fail "Finish did not start Kestrel"
wait_until 30 "Kestrel to start" wine_program_pid kestrel.exe >/dev/null || fail "no kestrel.exe runs after Finish"
program_pid=$(wine_program_pid kestrel.exe)
driver_wait_window 60
wait_client_shows "$expected" 30
! grep -a -q 'MSGBOX_OnInit' "$run_dir/double-click.trace" || fail "a message box opened (see $run_dir/double-click.trace)"
log "double-click install: progress, the end dialog, Finish started Kestrel with the chart"
wine_stop_server
program_pid=""

# ------------------------------------------------------------ 7. the other
mkdir "$run_dir/other"
(cd "$run_dir/other" && msiextract "$other_package" >/dev/null) || fail "msiextract could not read $other_package"
printf 'C:\\Decoder\\spots.log\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n' >"$folder/KestrelUS003.set"
kept=$(snapshot)
msi i "$other_package" other
((msi_status == 0)) || fail "the $other package failed with exit status $msi_status"
entries=$(uninstall_entries)
[[ $entries == "Kestrel $version" ]] || fail "with the $other package over the $arch one the installed programs list: ${entries:-no Kestrel}"
cmp -s "$run_dir/other/Programs/Kestrel/kestrel.exe" "$folder/kestrel.exe" || fail "kestrel.exe is not the $other package's"
[[ $(snapshot) == "$kept" ]] || fail "the $other package changed the operator's files: $(diff <(echo "$kept") <(snapshot))"
[[ -f $shortcut && -f $folder/copyright ]] || fail "the $other package left no shortcut or copyright"
msi x "$other_package" other-uninstall
((msi_status == 0)) || fail "the uninstall of the $other package failed with exit status $msi_status"
[[ ! -e $folder/kestrel.exe && -z $(uninstall_entries) ]] || fail "the uninstall of the $other package left kestrel.exe or the entry"
[[ $(snapshot) == "$kept" ]] || fail "the uninstall of the $other package changed the operator's files"
log "the $other package replaced the $arch one of version $version, keeping the operator's files, and uninstalled"
log "PASS"
