#!/usr/bin/env python3
"""Checks the resources of a Windows program file.

    exe_resources.py PROGRAM.exe ICON.ico VERSION

Succeeds when PROGRAM carries the images of ICON, unchanged, as the icon
group numbered 1 (the one Explorer shows), and version information that
names the product Kestrel at VERSION ("0.3"): in the numbers (0.3.0.0) and
in the texts. The resources are read with wrestool (icoutils).
"""

import struct
import subprocess
import sys


def wrestool(*arguments):
    return subprocess.run(["wrestool", *arguments], check=True, stdout=subprocess.PIPE).stdout


def ico_images(path):
    with open(path, "rb") as f:
        data = f.read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        length, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + length])
    return images


def version_texts(blob):
    """The texts of the StringFileInfo tables as a dict. Each node of the
    version information is its length, its value's length, its type (1:
    text), a UTF-16 key ending in NUL, the value and the child nodes, each
    part starting on a four-byte boundary."""
    texts = {}

    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", blob, offset)
        key_end = offset + 6
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        if kind == 1 and value_length:
            texts[key] = blob[value_start:value_start + value_size].decode("utf-16-le").rstrip("\0")
        child = (value_start + value_size + 3) & ~3
        while child < offset + length:
            child_length = struct.unpack_from("<H", blob, child)[0]
            if child_length == 0:
                break
            node(child)
            child = (child + child_length + 3) & ~3

    node(0)
    return texts


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("\n\n")[1])
    program, icon, version = sys.argv[1:]
    problems = []

    listing = wrestool("-l", program).decode()
    if "--type=14 --name=1 " not in listing:
        problems.append("no icon group numbered 1:\n" + listing)
    stored = []
    for line in listing.splitlines():
        if line.startswith("--type=3 "):
            name = line.split()[1].split("=")[1]
            stored.append(wrestool("-x", "--raw", "--type=3", "--name=" + name, program))
    expected = ico_images(icon)
    if sorted(stored) != sorted(expected):
        problems.append(f"the icon images are not those of {icon} ({len(stored)} stored, {len(expected)} expected)")

    blob = wrestool("-x", "--raw", "--type=16", program)
    fixed = blob.find(struct.pack("<I", 0xFEEF04BD))
    parts = [int(p) for p in version.split(".")] + [0, 0, 0]
    want = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
    if fixed < 0:
        problems.append("no version information")
    else:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", blob, fixed + 8)
        if (file_ms, file_ls) != want or (product_ms, product_ls) != want:
            problems.append(f"version numbers {file_ms >> 16}.{file_ms & 0xFFFF}.{file_ls >> 16}.{file_ls & 0xFFFF}, "
                            f"expected {'.'.join(map(str, parts[:4]))}")
    texts = version_texts(blob)
    for key, value in (("ProductName", "Kestrel"), ("ProductVersion", version), ("FileVersion", version),
                       ("OriginalFilename", "kestrel.exe")):
        if texts.get(key) != value:
            problems.append(f"{key} is {texts.get(key)!r}, expected {value!r}")
    if not texts.get("FileDescription"):
        problems.append("no FileDescription")

    if problems:
        sys.exit(f"{program}:\n  " + "\n  ".join(problems))
    print(f"{program}: icon of {icon}, version {version}, \"{texts['FileDescription']}\"")


if __name__ == "__main__":
    main()
