#!/usr/bin/env python3
"""Builds Kestrel's Windows installer from a staged Windows folder, byte for
byte the same from the same files.

    make_msi.py FOLDER VERSION PACKAGE.msi

FOLDER holds kestrel.exe, "Kestrel Help.txt", KestrelUS003.set, spots.log
and copyright, as `cmake --install` of the win64 or the win32 build lays them
out; the package is for the processor kestrel.exe is built for (x64 or
x86, read from its header). VERSION is the product version (the project's,
or any higher one for a test of an upgrade). The package is
dist/windows/kestrel.wxs built by Debian's wixl, then finished with
msibuild where wixl falls short:

- the samples' components (KestrelUS003.set, spots.log) become
  never-overwrite and permanent (128 + 16): wixl 0.101 ignores those
  attributes. An installed setup file is the operator's: no upgrade or
  repair replaces it and the uninstaller leaves it;
- the older Kestrel is removed after InstallInitialize, inside the new
  installation's transaction, so a failed upgrade rolls back to the old
  one (wixl always puts it before, where its removal would stand);
- the dialogs of a double-click install (wixl makes none; see UI below):
  a progress bar while it installs, then "Kestrel is installed" with
  "Start Kestrel now" ticked, which starts kestrel.exe from its folder when
  Finish is pressed; a failed install says so. `msiexec /qn` (and /qb)
  shows none of them and starts nothing;
- a Kestrel of the same version is replaced too (the upgrade's maximum
  version inclusive; wixl has no AllowSameVersionUpgrades): the 64-bit and
  the 32-bit package of one version share the UpgradeCode and their
  components (32-bit ones in both: the user's folder and registry are the
  same for either), so either replaces the other. A package never finds
  itself: an installed product code is a repair, not an upgrade.

Reproducible: wixl draws a random package code and writes the build time
into the summary information, and the cabinet holds each file's date.
Here the product code is a name-based UUID of the version and the
processor (one product code per version, as a major upgrade wants, and
another for the 32-bit package, as Windows Installer asks), the package
code one of the finished package's bytes (another package, another code),
the files' dates and the summary times are SOURCE_DATE_EPOCH (seconds
since 1970, UTC; required; the times are set by running the tools under
faketime).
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
FILES = ("kestrel.exe", "Kestrel Help.txt", "KestrelUS003.set", "spots.log", "copyright")
SAMPLE_COMPONENTS = ("SetupFile", "SampleLog")
NEVER_OVERWRITE, PERMANENT = 128, 16
VERSION_MAX_INCLUSIVE = 512
# The processor in a program's PE header: wixl's --arch, the summary's
# platform.
MACHINES = {0x8664: ("x64", "x64"), 0x14C: ("x86", "Intel")}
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


# The dialogs, each table as (columns with their idt types, keys, rows).
# Sizes are in installer units (about 1/12 of the dialog font's height,
# Tahoma 8). Text controls are 131075: visible, enabled, no & prefixes; the
# texts of a removal start hidden (131074) and are shown instead of the
# others while Kestrel is being removed.
TEXT, TEXT_HIDDEN, BUTTON, PROGRESS = 131075, 131074, 3, 65537
REMOVING = 'REMOVE="ALL"'
UI = {
    "TextStyle": (
        [("TextStyle", "s72"), ("FaceName", "s32"), ("Size", "i2"), ("Color", "I4"), ("StyleBits", "I2")],
        ["TextStyle"],
        [("KestrelText", "Tahoma", 8, "", "")],
    ),
    # Attributes 5: visible, can be minimized, modeless (the progress stays
    # up while the installation runs); 7: the same, modal. The progress has
    # no default button, so that Enter cannot cancel it.
    "Dialog": (
        [("Dialog", "s72"), ("HCentering", "i2"), ("VCentering", "i2"), ("Width", "i2"), ("Height", "i2"),
         ("Attributes", "I4"), ("Title", "L128"), ("Control_First", "s50"), ("Control_Default", "S50"),
         ("Control_Cancel", "S50")],
        ["Dialog"],
        [("ProgressDlg", 50, 50, 280, 80, 5, "[ProductName] Setup", "Cancel", "", "Cancel"),
         ("ExitDialog", 50, 50, 280, 100, 7, "[ProductName] Setup", "Finish", "Finish", "Finish"),
         ("FatalError", 50, 50, 280, 80, 7, "[ProductName] Setup", "Finish", "Finish", "Finish")],
    ),
    "Control": (
        [("Dialog_", "s72"), ("Control", "s50"), ("Type", "s20"), ("X", "i2"), ("Y", "i2"), ("Width", "i2"),
         ("Height", "i2"), ("Attributes", "I4"), ("Property", "S72"), ("Text", "L0"), ("Control_Next", "S50"),
         ("Help", "L50")],
        ["Dialog_", "Control"],
        [("ProgressDlg", "Installing", "Text", 15, 12, 250, 12, TEXT, "",
          "Kestrel [ProductVersion] is being installed.", "", ""),
         ("ProgressDlg", "Removing", "Text", 15, 12, 250, 12, TEXT_HIDDEN, "", "Kestrel is being removed.", "", ""),
         ("ProgressDlg", "Progress", "ProgressBar", 15, 30, 250, 12, PROGRESS, "", "Progress", "", ""),
         ("ProgressDlg", "Cancel", "PushButton", 205, 52, 60, 17, BUTTON, "", "Cancel", "", ""),
         ("ExitDialog", "Installed", "Text", 15, 12, 250, 12, TEXT, "",
          "Kestrel [ProductVersion] is installed: start it from the Start menu.", "", ""),
         ("ExitDialog", "Folder", "Text", 15, 28, 250, 22, TEXT, "",
          "Its folder, with your setup file: [INSTALLDIR]", "", ""),
         ("ExitDialog", "Removed", "Text", 15, 12, 250, 12, TEXT_HIDDEN, "", "Kestrel is removed.", "", ""),
         ("ExitDialog", "Kept", "Text", 15, 28, 250, 22, TEXT_HIDDEN, "",
          "Your setup file and logs stay in [INSTALLDIR]", "", ""),
         ("ExitDialog", "Start", "CheckBox", 15, 54, 180, 14, BUTTON, "LAUNCHKESTREL",
          "Start Kestrel now", "Finish", ""),
         ("ExitDialog", "Finish", "PushButton", 205, 74, 60, 17, BUTTON, "", "Finish", "Start", ""),
         ("FatalError", "Failed", "Text", 15, 12, 250, 30, TEXT, "",
          "Kestrel was not installed: the installation ended early and changed nothing.", "", ""),
         ("FatalError", "Finish", "PushButton", 205, 52, 60, 17, BUTTON, "", "Finish", "", "")],
    ),
    "ControlCondition": (
        [("Dialog_", "s72"), ("Control_", "s50"), ("Action", "s50"), ("Condition", "s255")],
        ["Dialog_", "Control_", "Action", "Condition"],
        [("ProgressDlg", "Installing", "Hide", REMOVING), ("ProgressDlg", "Removing", "Show", REMOVING)]
        + [("ExitDialog", name, "Hide", REMOVING) for name in ("Installed", "Folder", "Start")]
        + [("ExitDialog", name, "Show", REMOVING) for name in ("Removed", "Kept")],
    ),
    "CheckBox": (
        [("Property", "s72"), ("Value", "S64")],
        ["Property"],
        [("LAUNCHKESTREL", "1")],
    ),
    "EventMapping": (
        [("Dialog_", "s72"), ("Control_", "s50"), ("Event", "s50"), ("Attribute", "s50")],
        ["Dialog_", "Control_", "Event"],
        [("ProgressDlg", "Progress", "SetProgress", "Progress")],
    ),
    # Finish starts Kestrel first, if ticked, then ends the dialog.
    "ControlEvent": (
        [("Dialog_", "s72"), ("Control_", "s50"), ("Event", "s50"), ("Argument", "s255"), ("Condition", "S255"),
         ("Ordering", "I2")],
        ["Dialog_", "Control_", "Event", "Argument", "Condition"],
        [("ProgressDlg", "Cancel", "EndDialog", "Exit", "1", 1),
         ("ExitDialog", "Finish", "DoAction", "StartKestrel", f"LAUNCHKESTREL AND NOT {REMOVING}", 1),
         ("ExitDialog", "Finish", "EndDialog", "Return", "1", 2),
         ("FatalError", "Finish", "EndDialog", "Exit", "1", 1)],
    ),
}
# Rows added to wixl's own tables: the progress before the installation
# runs, the end dialogs (-1 success, -3 failure), the start of Kestrel
# (type 226: a program in a folder, that folder its working folder, not
# waited for, its exit code ignored), "Start Kestrel now" ticked, the font.
UI_QUERIES = [
    "INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('ProgressDlg', 1290)",
    "INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('ExitDialog', -1)",
    "INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('FatalError', -3)",
    "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
    "VALUES ('StartKestrel', 226, 'INSTALLDIR', '\"[INSTALLDIR]kestrel.exe\"')",
    "INSERT INTO `Property` (`Property`, `Value`) VALUES ('LAUNCHKESTREL', '1')",
    "INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'KestrelText')",
]


def write_idt(folder, table, columns, keys, rows):
    """FOLDER/TABLE.idt, the text form msibuild -i reads."""
    lines = ["\t".join(name for name, _ in columns), "\t".join(kind for _, kind in columns),
             "\t".join([table, *keys])]
    lines += ["\t".join(str(value) for value in row) for row in rows]
    with open(os.path.join(folder, f"{table}.idt"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def program_arch(path):
    """(wixl's architecture, the summary's platform) of the program PATH."""
    with open(path, "rb") as f:
        head = f.read(4096)
    start = int.from_bytes(head[0x3C:0x40], "little") if head[:2] == b"MZ" else -1
    if start < 0 or head[start:start + 4] != b"PE\0\0":
        fail(f"{path} is not a Windows program")
    machine = int.from_bytes(head[start + 4:start + 6], "little")
    if machine not in MACHINES:
        fail(f"{path} is built for the processor 0x{machine:04x}, neither x64 nor x86")
    return MACHINES[machine]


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
    arch, platform = program_arch(os.path.join(folder, "kestrel.exe"))
    # The 64-bit package's code as before there was a 32-bit one.
    product_name = f"product {version}" if arch == "x64" else f"product {version} {arch}"
    product_code = str(uuid.uuid5(namespace, product_name)).upper()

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
        run(epoch, "wixl", "--arch", arch, "-o", built,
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
        queries += UI_QUERIES
        for query in queries:
            run(epoch, "msibuild", built, "-q", query)
        for table, (columns, keys, rows) in UI.items():
            write_idt(work, table, columns, keys, rows)
            run(epoch, "msibuild", built, "-i", f"{table}.idt", cwd=work)

        # Attributes is a key of the Upgrade table, which a query cannot
        # change: the table goes out as text and back in.
        upgrade = subprocess.run(["msiinfo", "export", built, "Upgrade"], check=True,
                                 stdout=subprocess.PIPE, text=True).stdout.splitlines()
        detected = [i for i, line in enumerate(upgrade) if i >= 3 and line.split("\t")[6] == "WIX_UPGRADE_DETECTED"]
        if len(detected) != 1:
            fail("wixl made no single upgrade row WIX_UPGRADE_DETECTED")
        row = upgrade[detected[0]].split("\t")
        row[4] = str(int(row[4]) | VERSION_MAX_INCLUSIVE)
        upgrade[detected[0]] = "\t".join(row)
        with open(os.path.join(work, "Upgrade.idt"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write("\n".join(upgrade) + "\n")
        run(epoch, "msibuild", built, "-i", "Upgrade.idt", cwd=work)

        summary = ["Kestrel " + version, "The Kestrel developers", f"{platform};1033"]
        run(epoch, "msibuild", built, "-s", *summary, PLACEHOLDER)
        with open(built, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        package_code = "{" + str(uuid.uuid5(namespace, f"package {digest}")).upper() + "}"
        run(epoch, "msibuild", built, "-s", *summary, package_code)
        shutil.copyfile(built, package)


if __name__ == "__main__":
    main()
