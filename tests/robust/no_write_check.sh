#!/usr/bin/env bash
# Kestrel never writes, creates, renames, removes or truncates a file.
#
#   no_write_check.sh trace KESTREL_RENDER FIXTURE_FOLDER
#       Copies the fixture folder to a scratch station, runs three refresh
#       passes of the program there under strace (the picture goes to
#       another folder) and checks every file operation on the station:
#       opens are read-only, nothing else touches it, and its files are
#       byte for byte what they were. Fails when strace is missing
#       (scripts/install-deps.sh installs it); exit 77 (skipped) when it may
#       not trace (ptrace refused in a container), which scripts/test.sh
#       counts as a failure unless tests/allowed-skips.txt allows it.
#   no_write_check.sh sources SOURCE_DIR
#       Reads the program's sources: every file open in the platform layers
#       is read-only on an existing file, and nothing in the program's code
#       calls a function that writes, creates, renames or removes files.
set -euo pipefail

fail() { echo "no-write check FAILED: $*" >&2; exit 1; }

case "${1:-}" in
trace)
    render=$2 fixture=$3
    command -v strace >/dev/null || fail "strace is not installed"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    if ! strace -f -o /dev/null true 2>"$work/probe"; then
        echo "strace cannot trace here ($(head -n1 "$work/probe")): skipped"
        exit 77
    fi
    station=$work/station
    cp -r "$fixture" "$station"
    mkdir "$work/out"
    (cd "$station" && find . -type f -exec sha256sum {} + | sort) >"$work/before"

    status=0
    strace -f -qq -o "$work/trace" \
        -e trace=open,openat,openat2,creat,truncate,ftruncate,rename,renameat,renameat2,unlink,unlinkat,link,linkat,symlink,symlinkat,mkdir,mkdirat,rmdir,chmod,fchmodat,chown,fchownat,utimensat,write,pwrite64 \
        "$render" --passes 3 "$station" "$work/out/chart.png" 2>"$work/stderr" || status=$?
    # 0: no report; 1: reports were shown (still a complete run).
    [ "$status" -le 1 ] || fail "kestrel-render ended with $status: $(cat "$work/stderr")"
    [ -s "$work/out/chart.png" ] || fail "no picture was written, so nothing was run"

    python3 - "$work/trace" "$station" <<'PY' || exit 1
import re, sys
trace, station = sys.argv[1], sys.argv[2]
# After start-up the program's current folder is the station, so a relative
# path names a file there.
def on_station(path):
    return not path.startswith('/') or path == station or path.startswith(station + '/')
opened = set()
problems = []
for line in open(trace, encoding='utf-8', errors='replace'):
    m = re.match(r'\s*\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)', line)
    if not m:
        continue
    call, args = m.group(1), m.group(2)
    paths = re.findall(r'"((?:[^"\\]|\\.)*)"', args)
    if call in ('open', 'openat', 'openat2'):
        if not paths or not on_station(paths[0]):
            continue
        opened.add(paths[0])
        flags = args.split(', ')[2 if call != 'open' else 1]
        if not flags.startswith('O_RDONLY') or re.search(r'O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)', flags):
            problems.append(line.strip())
    elif call in ('write', 'pwrite64', 'ftruncate'):
        continue  # by descriptor: only a descriptor opened for writing could write, and none on the station is
    elif any(on_station(p) for p in paths):
        problems.append(line.strip())
if problems:
    print('operations that change the station:\n  ' + '\n  '.join(problems))
    sys.exit(1)
names = {p.rsplit('/', 1)[-1] for p in opened}
if 'KestrelUS003.set' not in names or 'heard.txt' not in names:
    print('the trace shows no open of the setup file and the log: ' + ', '.join(sorted(opened)))
    sys.exit(1)
print('read-only opens on the station: ' + ', '.join(sorted(opened)))
PY
    (cd "$station" && find . -type f -exec sha256sum {} + | sort) >"$work/after"
    cmp -s "$work/before" "$work/after" || fail "the station's files changed: $(diff "$work/before" "$work/after")"
    echo "no-write trace check passed"
    ;;
sources)
    root=$2
    cd "$root"
    # Every POSIX open in the Linux backends: read-only, nothing more.
    grep -n --exclude=UserFolder.cpp '::open(' platform/headless/*.cpp platform/posix/*.cpp platform/qt/*.cpp >"${TMPDIR:-/tmp}/kestrel-opens.$$" ||
        fail "no open found in platform/headless, platform/posix or platform/qt"
    while IFS= read -r line; do
        [[ $line == *O_RDONLY* ]] || fail "an open without O_RDONLY: $line"
        [[ $line =~ O_(WRONLY|RDWR|CREAT|TRUNC|APPEND) ]] && fail "an open for writing: $line"
    done <"${TMPDIR:-/tmp}/kestrel-opens.$$"
    rm -f "${TMPDIR:-/tmp}/kestrel-opens.$$"
    # The Windows backend: read access, existing files only.
    calls=$(grep -c 'CreateFileA(' platform/win32/*.cpp | awk -F: '{s+=$2} END {print s}')
    [ "$calls" -ge 1 ] || fail "no CreateFileA found in platform/win32"
    opens=$(grep -A2 'CreateFileA(' platform/win32/*.cpp)
    [[ $opens == *GENERIC_READ* ]] || fail "CreateFileA without GENERIC_READ"
    [[ $opens == *OPEN_EXISTING* ]] || fail "CreateFileA without OPEN_EXISTING"
    if grep -nE 'GENERIC_WRITE|GENERIC_ALL|CREATE_ALWAYS|CREATE_NEW|OPEN_ALWAYS|TRUNCATE_EXISTING|FILE_APPEND_DATA' platform/win32/*.cpp; then
        fail "the Windows backend asks for write access or creation"
    fi
    # Nothing in the program's own code or its platform layers writes files.
    # The one exception is UserFolder.cpp: an installed kestrel makes the
    # user's own folder from the shipped samples before the program proper
    # starts, and never writes to it again (tests/platform/UserFolderTest.cpp).
    if grep -rnE --exclude=UserFolder.cpp '\b(ofstream|fstream|fopen|freopen|creat|truncate|ftruncate|rename|unlink|remove|mkdir|WriteFile|DeleteFileA?|MoveFileA?|MoveFileExA?|CopyFileA?|CreateDirectoryA?|SetEndOfFile)\s*\(|std::ofstream|std::fstream|std::filesystem::(remove|rename|create|copy|resize)' \
            app input display text platform; then
        fail "a call that writes files in the program's code"
    fi
    echo "no-write source check passed"
    ;;
*)
    echo "usage: $0 trace KESTREL_RENDER FIXTURE_FOLDER | sources SOURCE_DIR" >&2
    exit 2
    ;;
esac
