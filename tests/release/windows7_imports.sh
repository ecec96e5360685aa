#!/usr/bin/env bash
# kestrel.exe must start on Windows 7 SP1: Windows refuses to start a
# program that imports a function its DLLs lack. This reads the program's
# import table (mingw's objdump -p) and fails on any import that is not in
# windows7-imports.txt, naming it.
#
# A list of what is allowed rather than of what is not: the functions
# Windows 7 lacks are countless and grow with every Windows, and a new
# import slips past a list of known offenders unnoticed; here anything new
# stops the test until someone has checked that Windows 7 SP1 has it (the
# "Minimum supported client" of its documentation) and added it. Newer
# functions belong behind GetProcAddress, as platform/win32/Win32Dpi.cpp
# does for the DPI functions.
#
# The programs are the arguments (the 64-bit and the 32-bit kestrel.exe);
# OBJDUMP_OUTPUT, when set, is a file of objdump -p's output to read
# instead (the test of this test).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
allowed="$here/windows7-imports.txt"

# check NAME DUMP: the imports in DUMP, objdump -p's output for NAME.
#
# "DLL Name: USER32.dll" opens a DLL's imports, one line each after it,
# whose columns binutils 2.44 changed (Debian 13; fixtures/ has both):
#   before: "<tab>vma<tab> hint name", by ordinal "<tab>vma<tab> ORDINAL <none>"
#           with the ordinal in hexadecimal
#   2.44:   "<tab>vma  <none>  hint name", by ordinal "<tab>vma  ORDINAL  <none> <none>"
# (mawk, Debian's awk, has no strtonum: hex() reads the hexadecimal.)
check() {
    local name=$1 dump=$2 imports new
    imports=$(awk '
        function hex(text,    i, value) {
            value = 0
            for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
            return value
        }
        /^\tDLL Name: / { dll = toupper($3); next }
        dll == "" { next }
        /^\t[0-9a-f]+ +<none> +[0-9a-f]+ +[^ ]+$/ { print dll " " $4; next }
        /^\t[0-9a-f]+ +[0-9]+ +<none> +<none>$/ { print dll " #ordinal" ($2 + 0); next }
        /^\t[0-9a-f]+\t +[0-9a-f]+ +<none>$/ { print dll " #ordinal" hex($2); next }
        /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print dll " " $3; next }
    ' <<<"$dump" | LC_ALL=C sort -u)
    if [[ -z $imports ]]; then
        echo "FAIL: no imports read from the import table of $name" >&2
        return 1
    fi
    new=$(LC_ALL=C comm -23 <(printf '%s\n' "$imports") <(grep -v '^#' "$allowed" | sed '/^$/d' | LC_ALL=C sort -u))
    if [[ -n $new ]]; then
        echo "FAIL: $name imports what is not known to be on Windows 7 SP1:" >&2
        sed 's/^/  /' <<<"$new" >&2
        echo "Look each up at run time, or check that Windows 7 SP1 has it and add it to $allowed" >&2
        return 1
    fi
    echo "PASS: all $(wc -l <<<"$imports") imports of $name are on Windows 7 SP1"
}

if [[ -n ${OBJDUMP_OUTPUT:-} ]]; then
    check "$OBJDUMP_OUTPUT" "$(cat "$OBJDUMP_OUTPUT")"
    exit
fi
(($#)) || { echo "usage: windows7_imports.sh KESTREL.EXE..." >&2; exit 2; }
status=0
for program in "$@"; do
    # mingw's x86-64 objdump reads 32-bit programs (pei-i386) too.
    dump=$(x86_64-w64-mingw32-objdump -p "$program") || { status=1; continue; }
    check "$program" "$dump" || status=1
done
exit "$status"
