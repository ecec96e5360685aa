#!/usr/bin/env python3
"""Fails when a test did not run and tests/allowed-skips.txt does not name it.

check_skips.py ALLOWED_LIST REPORT.xml...

Each REPORT is the JUnit file of one ctest run (ctest --output-junit). A
test that did not run is one whose status is neither "run" nor "fail":
skipped by its exit code or its output ("notrun"), disabled, or left out
because its program was missing. CTest counts the first two as passed, so
test.sh asks this script instead.

ALLOWED_LIST holds one line per test that may be skipped: its name, blanks,
and why (the reason is required). Blank lines and lines starting with # are
ignored.

Exit status 0 when every test ran or was allowed to skip; 1 when a test
was skipped without being listed, or when a report or the list cannot be
read: a report that cannot be read never counts as "nothing skipped".
"""
import sys
import xml.etree.ElementTree as ET


def read_allowed(path):
    allowed = {}
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 1)
            if len(parts) < 2 or not parts[1].strip():
                raise ValueError(f"{path}:{number}: a test name and a reason are required: {line!r}")
            allowed[parts[0]] = parts[1].strip()
    return allowed


def not_run(report):
    """Yields (name, why) for each test of the report that did not run."""
    root = ET.parse(report).getroot()
    if root.tag != "testsuite":
        raise ValueError(f"{report}: not a ctest JUnit report (root <{root.tag}>)")
    cases = root.findall("testcase")
    if len(cases) != int(root.get("tests", "-1")):
        raise ValueError(f"{report}: {len(cases)} test cases, but the report counts {root.get('tests')}")
    for case in cases:
        status = case.get("status")
        if status in ("run", "fail"):
            continue
        if status is None:
            raise ValueError(f"{report}: test {case.get('name')!r} has no status")
        skipped = case.find("skipped")
        why = skipped.get("message", "") if skipped is not None else status
        yield case.get("name"), why or status


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    try:
        allowed = read_allowed(sys.argv[1])
        found = []
        for report in sys.argv[2:]:
            found += [(report, name, why) for name, why in not_run(report)]
    except (OSError, ValueError, ET.ParseError) as error:
        print(f"check_skips: cannot tell which tests were skipped: {error}", file=sys.stderr)
        return 1
    unlisted = 0
    for report, name, why in found:
        if name in allowed:
            print(f"check_skips: {name} did not run ({why}); allowed: {allowed[name]}")
        else:
            print(f"check_skips: {name} did not run ({why}), and {sys.argv[1]} does not allow it", file=sys.stderr)
            unlisted += 1
    return 1 if unlisted else 0


sys.exit(main())
