#!/usr/bin/env python3
"""kestrel-render --every 0.01 over a log that grows, for 5,000 refreshes.

    follow_long.py KESTREL_RENDER SAMPLE_FOLDER WORK_FOLDER [--refreshes N] [--emulator WORDS]

The follower is meant to run for months beside the decoder: it must not
end by itself (the program's virtual clock once stopped it after 60
refreshes), must not grow, and must keep drawing exactly what a one-shot
kestrel-render of the same files draws.

The test appends a spot to the log after every third replacement of the
picture it sees. It counts the replacements by watching the picture's
inode and time; a poll may miss one, so the count is a lower bound and the
follower has refreshed at least as often as it says. It checks:
  - the follower is still running after N refreshes (default 5,000), and
    ends with status 0 on SIGTERM;
  - its resident memory after N refreshes is within 1 MiB of that after
    100;
  - at a few points along the way (appends paused, the picture replaced
    twice, so the last refresh began after the last append), the picture is
    byte for byte the one a one-shot kestrel-render of the folder writes.
Everything it starts it stops by process id, also when it fails.

--emulator runs kestrel-render of a cross build under the emulator, its
words joined by '|' (as CMAKE_CROSSCOMPILING_EMULATOR, list joined); the
memory is then the emulator's, the program's with the emulator's own.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import time

WATCHED = ["Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"]
BANDS = ["20m", "40m", "30m", "17m", "15m"]
# No replacement for this long means the follower is stuck (a loaded
# 2-core machine can stall a process for seconds, not for a minute).
STALL_SECONDS = 60


def log(message):
    sys.stderr.write("[%s] %s\n" % (time.strftime("%H:%M:%S"), message))
    sys.stderr.flush()


class Failed(Exception):
    pass


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failed("no VmRSS for process %d" % pid)


class Follower:
    """The picture kestrel-render keeps replacing, and its replacements."""

    def __init__(self, process, picture):
        self.process = process
        self.picture = picture
        self.seen = None
        self.replacements = 0
        self.last_change = time.monotonic()

    def poll(self):
        if self.process.poll() is not None:
            raise Failed("kestrel-render ended by itself with status %d after at least %d refreshes"
                         % (self.process.returncode, self.replacements))
        try:
            st = os.stat(self.picture)
            mark = (st.st_ino, st.st_mtime_ns, st.st_size)
        except FileNotFoundError:
            mark = None
        if mark is not None and mark != self.seen:
            if self.seen is not None:
                self.replacements += 1
            self.seen = mark
            self.last_change = time.monotonic()
        elif time.monotonic() - self.last_change > STALL_SECONDS:
            raise Failed("the picture was not replaced for %d s (after %d refreshes)"
                         % (STALL_SECONDS, self.replacements))

    def wait_for(self, count):
        while self.replacements < count:
            self.poll()
            time.sleep(0.001)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("render")
    parser.add_argument("sample")
    parser.add_argument("work")
    parser.add_argument("--refreshes", type=int, default=5000)
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    render = [word for word in args.emulator.split("|") if word] + [args.render]

    shutil.rmtree(args.work, ignore_errors=True)
    station = os.path.join(args.work, "station")
    os.makedirs(station)
    for name in ("KestrelUS003.set", "spots.log"):
        shutil.copy(os.path.join(args.sample, name), station)
    spots = os.path.join(station, "spots.log")
    picture = os.path.join(args.work, "chart.png")
    checkpoints = sorted({args.refreshes // 10, args.refreshes // 2, args.refreshes})
    rng = random.Random(7)

    stderr = open(os.path.join(args.work, "render.log"), "wb")
    process = subprocess.Popen(render + ["--every", "0.01", station, picture], stderr=stderr)
    log("kestrel-render --every 0.01 started, process %d" % process.pid)
    started = time.monotonic()
    appended = 0
    try:
        follower = Follower(process, picture)
        rss_at_100 = None
        next_append = 3
        while follower.replacements < args.refreshes:
            follower.poll()
            if rss_at_100 is None and follower.replacements >= 100:
                rss_at_100 = resident_kib(process.pid)
                log("after %d refreshes: %d KiB resident" % (follower.replacements, rss_at_100))
            if checkpoints and follower.replacements >= checkpoints[0]:
                checkpoints.pop(0)
                # Appends paused: the second replacement from now comes from
                # a refresh that began after the last append.
                follower.wait_for(follower.replacements + 2)
                with open(picture, "rb") as f:
                    followed = f.read()
                expected = os.path.join(args.work, "expected.png")
                subprocess.run(render + [station, expected], check=True, stderr=subprocess.DEVNULL)
                with open(expected, "rb") as f:
                    drawn = f.read()
                if followed != drawn:
                    with open(os.path.join(args.work, "followed.png"), "wb") as f:
                        f.write(followed)
                    raise Failed("after %d refreshes (%d spots appended) the follower's picture differs from a "
                                 "one-shot kestrel-render (followed.png, expected.png in %s)"
                                 % (follower.replacements, appended, args.work))
                log("after %d refreshes (%d spots appended): the picture equals a one-shot kestrel-render"
                    % (follower.replacements, appended))
            if follower.replacements >= next_append:
                next_append = follower.replacements + 3
                call = rng.choice(WATCHED) if rng.random() < 0.4 else "Q%d%s" % (
                    rng.randrange(10), "".join(rng.choice("ABCDEFGHKLMNPRSTUWXYZ") for _ in range(3)))
                line = "%s,%s,%02d%02d,%d\r\n" % (call, rng.choice(BANDS), rng.randrange(24), rng.randrange(60),
                                                  rng.randrange(-24, 25))
                # One write: the follower reads whole lines, or a line cut
                # short that the next refresh reads whole.
                fd = os.open(spots, os.O_WRONLY | os.O_APPEND)
                try:
                    os.write(fd, line.encode("ascii"))
                finally:
                    os.close(fd)
                appended += 1
            time.sleep(0.001)

        rss_at_end = resident_kib(process.pid)
        log("after %d refreshes (%.0f s): %d KiB resident" % (follower.replacements, time.monotonic() - started,
                                                                rss_at_end))
        if abs(rss_at_end - rss_at_100) > 1024:
            raise Failed("resident memory went from %d KiB after 100 refreshes to %d KiB after %d"
                         % (rss_at_100, rss_at_end, follower.replacements))

        process.send_signal(signal.SIGTERM)
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failed("kestrel-render did not end within 30 s of SIGTERM")
        if status != 0:
            raise Failed("kestrel-render ended with status %d on SIGTERM, not 0" % status)
    except Failed as failure:
        log("FAIL: %s" % failure)
        return 1
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        stderr.close()
    log("PASS: %d refreshes, %d spots appended, %.0f s" % (follower.replacements, appended,
                                                          time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
