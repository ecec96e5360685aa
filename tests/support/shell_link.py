#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the shell link format) and prints one of
its fields:

    shell_link.py FILE target|working-dir|icon|description

target is the local path the link names (its link information: the local
base path and the common path suffix); the others are the link's strings
(Wine counts a string's closing zero in its length; it is left out here).
A field the link does not hold is an error (exit status 1), as is a file
that is not a shell link.
"""

import struct
import sys

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")
HAS_ID_LIST, HAS_LINK_INFO = 0x1, 0x2
# The optional strings, in the order they follow the link information.
STRINGS = ((0x4, "description"), (0x8, "relative-path"), (0x10, "working-dir"),
           (0x20, "arguments"), (0x40, "icon"))
IS_UNICODE = 0x80
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1


def c_string(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("mbcs" if sys.platform == "win32" else "cp1252")


def read(data):
    """The link's fields as a dict."""
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data)[0] != HEADER_SIZE or data[4:20] != LINK_CLSID:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = HEADER_SIZE
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    fields = {}
    if flags & HAS_LINK_INFO:
        size, _, info_flags, _, base_at, _, suffix_at = struct.unpack_from("<7I", data, at)
        if info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
            fields["target"] = c_string(data, at + base_at) + c_string(data, at + suffix_at)
        at += size
    for flag, name in STRINGS:
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            if flags & IS_UNICODE:
                fields[name] = data[at:at + 2 * count].decode("utf-16-le").rstrip("\0")
                at += 2 * count
            else:
                fields[name] = data[at:at + count].decode("cp1252").rstrip("\0")
                at += count
    return fields


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: shell_link.py FILE target|working-dir|icon|description")
    with open(sys.argv[1], "rb") as f:
        try:
            fields = read(f.read())
        except (ValueError, struct.error) as error:
            sys.exit(f"{sys.argv[1]}: {error}")
    if sys.argv[2] not in fields:
        sys.exit(f"{sys.argv[1]} holds no {sys.argv[2]}")
    print(fields[sys.argv[2]])


if __name__ == "__main__":
    main()
