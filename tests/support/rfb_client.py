#!/usr/bin/env python3
"""A small RFB (VNC) client for the Wayland tests: the mouse and the keys of
a headless compositor, through wayvnc listening on a UNIX socket.

    rfb_client.py SOCKET size
        prints the framebuffer's "WIDTH HEIGHT" (the output in its pixels)
    rfb_client.py SOCKET click X Y
    rfb_client.py SOCKET press X Y
    rfb_client.py SOCKET release X Y
    rfb_client.py SOCKET keys [--pause SECONDS] KEY...
    rfb_client.py SOCKET hold REQUESTS REPLIES
        one session for many commands: reads lines "click X Y", "keys
        Escape" (the commands above) from the FIFO REQUESTS and answers each
        on the FIFO REPLIES with "ok" or "error REASON" ("ok" first once
        connected); ends on "quit"

X and Y are the output's pixels. KEY is a letter or digit, or one of Escape
space Return Pause Break F10 Left Right Alt_L, each optionally after "ctrl+"
(held around it).
Keys are sent one after another, down and up, with a pause between them
(default 0.1 s). After a click or a release the pointer moves to the
output's bottom-right corner, out of the screenshots of the window. Speaks RFB 3.8 with security type None, and only sends:
PointerEvent and KeyEvent, never asking for the picture.
"""

import os
import socket
import struct
import sys
import time

KEYSYMS = {
    "Escape": 0xFF1B,
    "space": 0x20,
    "Return": 0xFF0D,
    "Pause": 0xFF13,
    "Break": 0xFF6B,
    "F10": 0xFFC7,
    "Left": 0xFF51,
    "Right": 0xFF53,
    "Alt_L": 0xFFE9,
    "ctrl": 0xFFE3,
}


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and name.isascii() and name.isalnum():
        return ord(name)
    sys.exit(f"rfb_client.py: no key named {name!r}")


def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        part = conn.recv(count - len(data))
        if not part:
            sys.exit("rfb_client.py: the server closed the connection")
        data += part
    return data


def connect(path):
    """Opens the session; returns the socket and the framebuffer's size."""
    conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    conn.settimeout(10)
    conn.connect(path)
    version = read_exactly(conn, 12)
    if not version.startswith(b"RFB 003."):
        sys.exit(f"rfb_client.py: not an RFB server: {version!r}")
    conn.sendall(b"RFB 003.008\n")
    count = read_exactly(conn, 1)[0]
    if count == 0:
        length = struct.unpack(">I", read_exactly(conn, 4))[0]
        sys.exit("rfb_client.py: refused: " + read_exactly(conn, length).decode(errors="replace"))
    types = read_exactly(conn, count)
    if 1 not in types:
        sys.exit(f"rfb_client.py: the server wants security types {list(types)}, not None (1)")
    conn.sendall(b"\x01")
    if struct.unpack(">I", read_exactly(conn, 4))[0] != 0:
        sys.exit("rfb_client.py: the server refused security type None")
    conn.sendall(b"\x01")  # ClientInit: shared
    width, height = struct.unpack(">HH", read_exactly(conn, 4))
    read_exactly(conn, 16)  # pixel format
    length = struct.unpack(">I", read_exactly(conn, 4))[0]
    read_exactly(conn, length)  # name
    return conn, width, height


def pointer(conn, buttons, x, y):
    conn.sendall(struct.pack(">BBHH", 5, buttons, x, y))


def key(conn, down, sym):
    conn.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, sym))


def send(conn, width, height, command, args):
    """Sends one command's events; sys.exit with the reason when it is wrong."""
    if command in ("click", "press", "release"):
        x, y = int(args[0]), int(args[1])
        if not (0 <= x < width and 0 <= y < height):
            sys.exit(f"rfb_client.py: ({x}, {y}) lies outside the {width}x{height} output")
        # The pointer arrives first, so the press lands where it is meant to.
        pointer(conn, 0 if command != "release" else 1, x, y)
        time.sleep(0.05)
        if command in ("click", "press"):
            pointer(conn, 1, x, y)
        if command == "click":
            time.sleep(0.05)
        if command in ("click", "release"):
            pointer(conn, 0, x, y)
            # Out of the way: the compositor draws the pointer into screenshots.
            time.sleep(0.05)
            pointer(conn, 0, width - 1, height - 1)
    elif command == "keys":
        pause = 0.1
        if args[:1] == ["--pause"]:
            pause, args = float(args[1]), args[2:]
        for name in args:
            ctrl = name.startswith("ctrl+")
            sym = keysym(name[5:] if ctrl else name)
            if ctrl:
                key(conn, True, KEYSYMS["ctrl"])
            key(conn, True, sym)
            key(conn, False, sym)
            if ctrl:
                key(conn, False, KEYSYMS["ctrl"])
            time.sleep(pause)
    else:
        sys.exit(__doc__.split("\n\n")[1])
    # Whatever was sent is handled before the caller goes on.
    time.sleep(0.2)


def hold(conn, width, height, requests, replies):
    """One session for many commands: a line "COMMAND ARGS..." from the
    FIFO requests, answered on the FIFO replies with a line "ok" or
    "error REASON", until requests says "quit" or the server goes."""
    # Opened for reading and writing, neither open waits for the other end,
    # and requests never reads an end of file between two writers.
    with open(os.open(requests, os.O_RDWR), "r", encoding="utf-8") as ins, \
            open(os.open(replies, os.O_RDWR), "w", encoding="utf-8") as outs:
        print("ok", file=outs, flush=True)
        for line in ins:
            words = line.split()
            if words == ["quit"]:
                break
            try:
                send(conn, width, height, words[0] if words else "", words[1:])
                answer = "ok"
            except SystemExit as error:
                answer = "error " + str(error.code).replace("\n", " ")
            except OSError as error:
                print("error " + str(error), file=outs, flush=True)
                raise
            print(answer, file=outs, flush=True)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.split("\n\n")[1])
    conn, width, height = connect(sys.argv[1])
    command, args = sys.argv[2], sys.argv[3:]
    if command == "size":
        print(width, height)
    elif command == "hold":
        if len(args) != 2:
            sys.exit(__doc__.split("\n\n")[1])
        # No time limit on a session that waits for its next command.
        conn.settimeout(None)
        hold(conn, width, height, args[0], args[1])
    else:
        send(conn, width, height, command, args)
    conn.close()


if __name__ == "__main__":
    main()
