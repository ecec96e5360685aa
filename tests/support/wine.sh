# Wine for the shell tests and scripts/run.sh: source this file.
#
# WINE, WINESERVER   Debian's 64-bit Wine.
# WINE32             Debian's 32-bit Wine (wine32:i386): a 32-bit program
#                    runs with it in the same 64-bit prefix (Windows' WoW64).
# wine_use_prefix DIR
#                    exports WINEPREFIX=DIR and the quiet settings every run
#                    uses (no debug output, no Mono or Gecko prompts).
# wine_prepare_prefix [LOGPIXELS]
#                    creates the prefix named by WINEPREFIX once (marked by
#                    .kestrel-ready): no crash dialog, Wine draws its own
#                    window frames (no window-manager waits), and, with
#                    LOGPIXELS, the screen's dots per inch as Windows' display
#                    settings give them (96 is 100 %, 144 is 150 %, 192 200 %).
# wine_stop_server   asks the prefix's Wine server to end its programs and
#                    waits until it is gone, so that the next run never meets
#                    this one's Wine.
# wine_map_folder DIR
#                    makes DIR the prefix's drive K: (WINE_DRIVE), and Wine
#                    then names what lies under DIR by that drive (a program
#                    started in DIR/sub has K:\sub as its working folder).
#                    A Windows path holds 259 characters (MAX_PATH; beyond,
#                    Wine cannot even enter the folder): through the drive,
#                    the program's paths stay short however long the
#                    checkout's path is.
# wine_unmap_folder  removes the drive again.

readonly WINE=/usr/lib/wine/wine64
readonly WINE32=/usr/lib/wine/wine
readonly WINESERVER=/usr/lib/wine/wineserver
readonly WINE_DRIVE='K:'

wine_use_prefix() {
    export WINEPREFIX=$1
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
}

wine_prepare_prefix() {
    local logpixels=${1:-}
    [[ -f $WINEPREFIX/.kestrel-ready ]] && return 0
    "$WINE" wineboot -i >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    if [[ -n $logpixels ]]; then
        "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$logpixels" /f >/dev/null 2>&1
        "$WINE" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$logpixels" /f >/dev/null 2>&1
    fi
    # A first program in a new prefix still finishes Wine's own set-up;
    # let that happen here rather than inside a test's time limit.
    "$WINE" cmd /c exit >/dev/null 2>&1 || true
    "$WINESERVER" -w
    touch "$WINEPREFIX/.kestrel-ready"
}

wine_stop_server() {
    [[ -n ${WINEPREFIX:-} ]] || return 0
    # Both fail when no server runs, which is fine.
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
}

wine_map_folder() {
    ln -sfn "$1" "$WINEPREFIX/dosdevices/${WINE_DRIVE,,}"
}
wine_unmap_folder() {
    [[ -n ${WINEPREFIX:-} ]] || return 0
    rm -f "$WINEPREFIX/dosdevices/${WINE_DRIVE,,}"
}

# wine_program_pid NAME
#                    prints the process id of the program NAME (kestrel.exe)
#                    running in the prefix WINEPREFIX, one that this shell
#                    did not start (an installer did); status 1 when none.
wine_program_pid() {
    local name=${1,,} dir program
    for dir in /proc/[0-9]*; do
        # A process may end while it is read.
        { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qx -F "WINEPREFIX=$WINEPREFIX" || continue
        program=$({ tr '\0' '\n' <"$dir/cmdline"; } 2>/dev/null | head -n1)
        program=${program,,}
        program=${program##*[\\/]}
        if [[ $program == "$name" ]]; then
            echo "${dir#/proc/}"
            return 0
        fi
    done
    return 1
}

# wine_start_guard LOCKDIR XVFB_PID
#                    starts a guard and prints its process id: a process
#                    outside the caller's process tree (its parent ends at
#                    once), so a kill of the tree (CTest's time limit sends
#                    SIGKILL) leaves it running. It holds LOCKDIR/e2e-guard.lock
#                    while it lives, waits for the calling shell to go, and if
#                    the shell went without ending it (killed, no trap ran),
#                    ends the Xvfb XVFB_PID and the Wine of the prefix, and
#                    waits for the Wine server to be gone. The caller ends
#                    the guard when it cleans up itself; the next caller waits
#                    for the lock (wine_wait_guard) before starting anything.
wine_start_guard() {
    local shell_pid=$$
    (
        exec 0</dev/null >/dev/null 2>&1
        exec setsid bash -c '
            exec 9>"$1/e2e-guard.lock"
            flock 9
            while kill -0 "$2" 2>/dev/null; do sleep 0.5; done
            kill "$3" 2>/dev/null
            export WINEPREFIX=$4
            "$5" -k
            "$5" -w
        ' guard "$1" "$shell_pid" "$2" "$WINEPREFIX" "$WINESERVER"
    ) &
    echo $!
}

# wine_wait_guard LOCKDIR: waits (up to 60 s) until no guard holds the lock.
wine_wait_guard() {
    mkdir -p "$1"
    flock -w 60 "$1/e2e-guard.lock" true || {
        echo "the guard of an earlier test is still busy after 60 s" >&2
        return 1
    }
}
