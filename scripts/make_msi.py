#!/usr/bin/env python3
"""Builds Kestrel's Windows installer from a staged Windows folder, byte for
byte the same from the same files.

    make_msi.py FOLDER VERSION PACKAGE.msi

FOLDER holds kestrel.exe, "Kestrel Help.txt", KestrelUS003.set and
spots.log, as `cmake --install` of the win64 build lays them out; VERSION is
the product version (the project's, or any higher one for a test of an
upgrade). The package is dist/windows/kestrel.wxs built by Debian's wixl,
then finished with msibuild where wixl falls short:

- the samples' components (KestrelUS003.set, spots.log) become
  never-overwrite and permanent (128 + 16): wixl 0.101 ignores those
  attributes. An installed setup file is the operator's: no upgrade or
  repair replaces it and the uninstaller leaves it;
- the older Kestrel is removed after InstallInitialize, inside the new
  installation's transaction, so a failed upgrade rolls back to the old
  one (wixl always puts it before, where its removal would stand).

Reproducible: wixl draws a random package code and writes the build time
into the summary information, and the cabinet holds each file's date.
Here the product code is a name-based UUID of the version (one product
code per version, as a major upgrade wants), the package code one of the
finished package's bytes (another package, another code), the files' dates
and the summary times are SOURCE_DATE_EPOCH (seconds since 1970, UTC;
required; the times are set by running the tools under faketime).
Used by release.sh and the installer tests.
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dist")
WXS = os.path.join(SOURCE, "windows", "kestrel.wxs")
ICON = os.path.join(SOURCE, "kestrel.ico")
FILES = ("kestrel.exe", "Kestrel Help.txt", "KestrelUS003.set", "spots.log")
SAMPLE_COMPONENTS = ("SetupFile", "SampleLog")
NEVER_OVERWRITE, PERMANENT = 128, 16
# A package code read as a placeholder while the package's bytes are hashed.
PLACEHOLDER = "{00000000-0000-0000-0000-000000000000}"


def fail(message):
    sys.exit(f"make_msi: {message}")


def run(epoch, *command, cwd=None):
    """Runs COMMAND with the clock standing at EPOCH (UTC)."""
    stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))
    env = dict(os.environ, TZ="UTC")
    result = subprocess.run(["faketime", "-f", stamp, *command], cwd=cwd, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        fail(f"{' '.join(command)} failed:\n{result.stdout}")
    return result.stdout


def export_table(package, table):
    """The rows of TABLE as lists of strings (msiinfo's text export)."""
    text = subprocess.run(["msiinfo", "export", package, table], check=True,
                          stdout=subprocess.PIPE, text=True).stdout
    # Three header lines: the column names, their types, the table's keys.
    return [line.split("\t") for line in text.splitlines()[3:]]


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_msi.py FOLDER VERSION PACKAGE.msi")
    folder, version, package = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    if not re.fullmatch(r"\d+(\.\d+){1,2}", version):
        fail(f"{version} is not a product version (MAJOR.MINOR[.BUILD])")
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch or not epoch.isdigit():
        fail("SOURCE_DATE_EPOCH (seconds since 1970) is required")
    epoch = int(epoch)
    with open(WXS, encoding="utf-8") as f:
        upgrade_code = re.search(r'UpgradeCode="([0-9A-F-]{36})"', f.read()).group(1)
    namespace = uuid.UUID(upgrade_code)
    product_code = str(uuid.uuid5(namespace, f"product {version}")).upper()

    with tempfile.TemporaryDirectory() as work:
        # wixl finds files by names relative to the .wxs; the cabinet keeps
        # their dates.
        for name in FILES:
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                fail(f"{folder} holds no {name}")
            shutil.copyfile(path, os.path.join(work, name))
        shutil.copyfile(ICON, os.path.join(work, "kestrel.ico"))
        shutil.copyfile(WXS, os.path.join(work, "kestrel.wxs"))
        for name in os.listdir(work):
            os.utime(os.path.join(work, name), (epoch, epoch))
        built = os.path.join(work, "kestrel.msi")
        run(epoch, "wixl", "--arch", "x64", "-o", built,
            "-D", f"Version={version}", "-D", f"ProductCode={product_code}",
            "-D", "Files=.", "-D", "Icon=kestrel.ico", "kestrel.wxs", cwd=work)

        queries = []
        attributes = {row[0]: int(row[3]) for row in export_table(built, "Component")}
        for component in SAMPLE_COMPONENTS:
            value = attributes[component] | NEVER_OVERWRITE | PERMANENT
            queries.append(f"UPDATE `Component` SET `Attributes` = {value} WHERE `Component` = '{component}'")
        sequence = {row[0]: int(row[2]) for row in export_table(built, "InstallExecuteSequence")}
        queries.append("UPDATE `InstallExecuteSequence` SET `Sequence` = "
                       f"{sequence['InstallInitialize'] + 1} WHERE `Action` = 'RemoveExistingProducts'")
        for query in queries:
            run(epoch, "msibuild", built, "-q", query)

        summary = ["Kestrel " + version, "The Kestrel developers", "x64;1033"]
        run(epoch, "msibuild", built, "-s", *summary, PLACEHOLDER)
        with open(built, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        package_code = "{" + str(uuid.uuid5(namespace, f"package {digest}")).upper() + "}"
        run(epoch, "msibuild", built, "-s", *summary, package_code)
        shutil.copyfile(built, package)


if __name__ == "__main__":
    main()
