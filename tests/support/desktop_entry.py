#!/usr/bin/env python3
"""Reads a desktop entry's [Desktop Entry] group as a desktop does, by the
Desktop Entry rules, so that a test sees what the desktop would start.

    desktop_entry.py FILE KEY    the key's value, its escapes (\\s \\n \\t \\r \\\\)
                                 undone
    desktop_entry.py FILE Exec   the command's arguments, one after another,
                                 each ended by a NUL byte

Exec is read in two steps: first as a string (the escapes above), then split
into arguments: outside double quotes at blanks; inside them a backslash
makes the next ", `, $ or \\ plain. %% is a plain %; any other field code
(%f, %U, ...) is refused, as are unknown escapes and unbalanced quotes:
the exit status is then 1 with the reason on standard error.
"""

import sys

STRING_ESCAPES = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}


def read_group(path):
    values = {}
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = line
                continue
            if group == "[Desktop Entry]":
                key, sep, value = line.partition("=")
                if not sep:
                    sys.exit(f"{path}: not a key=value line: {line!r}")
                if key.strip() in values:
                    sys.exit(f"{path}: {key.strip()} twice")
                values[key.strip()] = value.lstrip(" ")
    return values


def unescape_string(value):
    out = []
    i = 0
    while i < len(value):
        c = value[i]
        if c == "\\":
            if i + 1 == len(value) or value[i + 1] not in STRING_ESCAPES:
                sys.exit(f"unknown escape in {value!r}")
            out.append(STRING_ESCAPES[value[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_exec(command):
    args = []
    current = None  # None: between arguments
    i = 0
    while i < len(command):
        c = command[i]
        if c == " ":
            if current is not None:
                args.append(current)
                current = None
            i += 1
        elif c == '"':
            current = current or ""
            i += 1
            while True:
                if i == len(command):
                    sys.exit(f"unbalanced quote in {command!r}")
                c = command[i]
                if c == '"':
                    i += 1
                    break
                if c == "\\":
                    if i + 1 == len(command) or command[i + 1] not in '"`$\\':
                        sys.exit(f"a backslash before a plain character inside quotes in {command!r}")
                    current += command[i + 1]
                    i += 2
                elif c == "%":
                    current += percent(command, i)
                    i += 2
                else:
                    current += c
                    i += 1
        elif c == "%":
            current = (current or "") + percent(command, i)
            i += 2
        else:
            if c in "\t\n'\\><~|&;$*?#()`":
                sys.exit(f"a reserved character {c!r} outside quotes in {command!r}")
            current = (current or "") + c
            i += 1
    if current is not None:
        args.append(current)
    return args


def percent(command, i):
    if command[i + 1:i + 2] != "%":
        sys.exit(f"a field code {command[i:i + 2]!r} in {command!r}")
    return "%"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, key = sys.argv[1:]
    values = read_group(path)
    if key not in values:
        sys.exit(f"{path}: no {key} in [Desktop Entry]")
    value = unescape_string(values[key])
    if key == "Exec":
        sys.stdout.write("".join(arg + "\0" for arg in split_exec(value)))
    else:
        sys.stdout.write(value)


if __name__ == "__main__":
    main()
