#!/usr/bin/env python3
"""Fails when a folder includes from a folder above it.

The layers, bottom to top: core (the error convention), text, input,
display, app. The platform interface (platform/Platform.h) stands beside
them: every layer from input up may use it, and it uses none of them. A
backend (platform/<name>/) uses the interface, its own folder and the shared
POSIX files (platform/posix/) and what all desktop backends share
(platform/common/), nothing of the portable code. platform/common/ itself
includes only the standard library and its own folder, so that it builds
and is tested everywhere. The portable
layers include no system or toolkit header, only the C++ standard library
and the few libraries named below.
Programs' entry points (programs/, tools/), benchmarks and tests sit on top.

Usage: check_layers.py SOURCE_DIR. Prints each offending include as
FILE:LINE: and exits 1 when there is one.
"""
import pathlib
import re
import sys

LAYERS = ["core", "text", "input", "display", "app"]
PORTABLE_MAY_USE_PLATFORM = {"input", "display", "app"}
BACKEND_SHARED = ["platform/posix/", "platform/common/"]
SYSTEM_FREE = ["platform/common"]

# The C++ standard library (and the C library through its <c...> headers):
# everything a portable layer may include with angle brackets.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath compare complex concepts condition_variable coroutine csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected filesystem
format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
""".split())

# Libraries the portable layers may use besides it.
LIBRARY_HEADERS = {"xxhash.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def allowed_quoted(folder, header):
    """May a file in `folder` (a path relative to the source dir) include "header"?"""
    top = folder.split("/")[0]
    if top in LAYERS:
        below = LAYERS[: LAYERS.index(top) + 1]
        if header == "platform/Platform.h":
            return top in PORTABLE_MAY_USE_PLATFORM
        return header.split("/")[0] in below
    if top == "platform":
        if folder == "platform":
            return False  # the interface stands alone
        if folder in SYSTEM_FREE:
            return header.startswith(folder + "/")
        own = folder + "/"
        return header == "platform/Platform.h" or header.startswith(own) or any(
            header.startswith(shared) for shared in BACKEND_SHARED
        )
    return True  # entry points, benchmarks and tests may use everything


def check(source_dir):
    faults = []
    for top in LAYERS + ["platform"]:
        for path in sorted((source_dir / top).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            rel = path.relative_to(source_dir)
            folder = str(rel.parent)
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                if kind == '"' and not allowed_quoted(folder, header):
                    faults.append(f"{rel}:{number}: {folder}/ may not include \"{header}\"")
                system_free = top in LAYERS or folder in SYSTEM_FREE
                if kind == "<" and system_free and header not in STANDARD_HEADERS | LIBRARY_HEADERS:
                    faults.append(f"{rel}:{number}: portable code may not include <{header}>")
    return faults


def main():
    faults = check(pathlib.Path(sys.argv[1]))
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} include(s) against the layering" if faults else "layers: every include keeps the layering")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
