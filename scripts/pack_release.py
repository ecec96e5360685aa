#!/usr/bin/env python3
"""Packs a staged release folder into a zip or a tar.gz, byte for byte the
same from the same files.

    pack_release.py zip|tar.gz FOLDER ARCHIVE

A tar.gz holds FOLDER itself as its one top-level folder, as Linux
archives do. A zip (the Windows archives) holds FOLDER's files at its top:
Windows' Extract All makes a folder named after the zip and unpacks into
it, so a folder inside would come out one level deeper. Entries are in
sorted order, every date is SOURCE_DATE_EPOCH (seconds since 1970, UTC;
required), owners are root with no names, and permissions are 755 for
folders and programs and 644 for every other file, whatever the umask was
when the folder was staged. Used by release.sh.
"""

import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(folder, with_top=True):
    """(archive name, path, is folder) of FOLDER and everything in it,
    sorted; the names start with FOLDER's own name, or WITH_TOP false, at
    what is in it."""
    top = os.path.basename(os.path.normpath(folder)) if with_top else ""
    found = [(top, folder, True)] if with_top else []
    for dirpath, dirnames, filenames in os.walk(folder):
        rel = os.path.relpath(dirpath, folder)
        parts = ([top] if with_top else []) + ([] if rel == "." else [rel.replace(os.sep, "/")])
        prefix = "".join(part + "/" for part in parts)
        for name in dirnames:
            found.append((prefix + name, os.path.join(dirpath, name), True))
        for name in filenames:
            path = os.path.join(dirpath, name)
            if os.path.islink(path) or not os.path.isfile(path):
                sys.exit(f"pack_release: {path} is not a plain file")
            found.append((prefix + name, path, False))
    return sorted(found)


def mode_of(path, is_folder):
    if is_folder or os.stat(path).st_mode & stat.S_IXUSR:
        return 0o755
    return 0o644


def pack_zip(folder, archive, epoch):
    # Zip dates are local calendar dates without a zone: write the UTC ones.
    date_time = time.gmtime(max(epoch, 315532800))[:6]  # not before 1980
    with zipfile.ZipFile(archive, "w") as z:
        for name, path, is_folder in entries(folder, with_top=False):
            info = zipfile.ZipInfo(name + "/" if is_folder else name, date_time)
            info.create_system = 3  # Unix, so that unzip restores the modes below
            mode = mode_of(path, is_folder)
            info.external_attr = ((stat.S_IFDIR if is_folder else stat.S_IFREG) | mode) << 16
            if is_folder:
                info.external_attr |= 0x10  # the MS-DOS folder flag
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)


def pack_tar_gz(folder, archive, epoch):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, path, is_folder in entries(folder):
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.mode = mode_of(path, is_folder)
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if is_folder:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                with open(path, "rb") as f:
                    data = f.read()
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    with open(archive, "wb") as out:
        # No file name and a fixed date in the gzip header, as gzip -n writes.
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=epoch) as gz:
            gz.write(buffer.getvalue())


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("zip", "tar.gz"):
        sys.exit(__doc__.split("\n\n")[1])
    kind, folder, archive = sys.argv[1:]
    epoch_text = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch_text.isdigit():
        sys.exit("pack_release: SOURCE_DATE_EPOCH must be set to a number of seconds")
    if not os.path.isdir(folder):
        sys.exit(f"pack_release: not a folder: {folder}")
    if kind == "zip":
        pack_zip(folder, archive, int(epoch_text))
    else:
        pack_tar_gz(folder, archive, int(epoch_text))


if __name__ == "__main__":
    main()
