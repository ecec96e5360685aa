#!/usr/bin/env python3
"""Appends plausible spots to a spot log, the way a decoder does.

Each record is one line of four items, call, band, time (HHMM) and SNR in
dB, ending in CR LF, written and flushed whole. A log that does not exist
yet, or is empty, first gets its header line.

    spotgen.py LOG                  one record about every second, at the
                                    current time of day, until interrupted
    spotgen.py LOG --count 20       stop after 20 records
    spotgen.py LOG --day 300        write 300 records spread over a whole
                                    day, in time order, and stop
    spotgen.py LOG --rate 200       about 200 records a second, written in
                                    pieces as a decoder's buffered writes
                                    are: every 20 ms what has come since,
                                    now and then cut inside a record (the
                                    rest comes with the next piece); until
                                    interrupted (SIGINT or SIGTERM), which
                                    writes the rest, so the log ends whole

The watched calls of the sample setup file (Q1AAA ... Q6FFF) come up more
often than the others, so the legend colours show on the chart. --seed
makes a run repeatable.
"""

import argparse
import math
import os
import random
import signal
import sys
import time

HEADER = "Call,Band,Time,SNR"
WATCHED = ["Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"]
BANDS = ["20m", "40m", "30m", "17m", "15m"]


def other_calls(rng, count):
    letters = "ABCDEFGHIJKLMNOPRSTUVWXYZ"
    calls = set()
    while len(calls) < count:
        suffix = "".join(rng.choice(letters) for _ in range(rng.choice((2, 3, 3, 3))))
        calls.add("Q%d%s" % (rng.randrange(10), suffix))
    return sorted(c for c in calls if c not in WATCHED)


class Band:
    """The stations heard: each has an hour of best propagation."""

    def __init__(self, rng):
        self.rng = rng
        self.stations = []
        for call in WATCHED:
            self.stations.append((call, rng.uniform(0, 24), 4.0))
        for call in other_calls(rng, 40):
            self.stations.append((call, rng.uniform(0, 24), 1.0))

    def spot(self, minute_of_day):
        hour = minute_of_day / 60.0
        weights = []
        for _, best, weight in self.stations:
            distance = min(abs(hour - best), 24 - abs(hour - best))
            weights.append(weight * math.exp(-(distance / 4.0) ** 2) + 0.02)
        call, best, _ = self.rng.choices(self.stations, weights)[0]
        distance = min(abs(hour - best), 24 - abs(hour - best))
        snr = round(self.rng.gauss(14 - 3.5 * distance, 4))
        snr = max(-24, min(24, snr))
        return "%s,%s,%02d%02d,%d" % (call, self.rng.choice(BANDS), minute_of_day // 60, minute_of_day % 60, snr)


def open_log(path):
    log = open(path, "ab")
    if log.tell() == 0:
        log.write((HEADER + "\r\n").encode("ascii"))
        log.flush()
    return log


def write_record(log, line):
    log.write((line + "\r\n").encode("ascii"))
    log.flush()
    os.fsync(log.fileno())


def write_in_pieces(log, band, rng, rate, count):
    """Appends about `rate` records a second in pieces until interrupted."""
    pending = b""
    written = 0
    due = 0.0
    start = time.monotonic()
    try:
        while not count or written < count:
            time.sleep(0.02)
            due = (time.monotonic() - start) * rate
            now = time.localtime()
            while written < due and (not count or written < count):
                pending += (band.spot(now.tm_hour * 60 + now.tm_min) + "\r\n").encode("ascii")
                written += 1
            if not pending:
                continue
            # One piece in ten stops inside its last record.
            cut = len(pending)
            if rng.random() < 0.1:
                last = pending.rfind(b"\n", 0, len(pending) - 1) + 1
                cut = rng.randrange(last + 1, len(pending))
            log.write(pending[:cut])
            log.flush()
            pending = pending[cut:]
    except KeyboardInterrupt:
        pass
    finally:
        log.write(pending)
        log.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("log", help="path of the spot log to append to")
    parser.add_argument("--interval", type=float, default=1.0, help="seconds between records (default 1)")
    parser.add_argument("--count", type=int, default=0, help="stop after this many records (default: never)")
    parser.add_argument("--day", type=int, default=0, metavar="N", help="write N records across a whole day and stop")
    parser.add_argument("--rate", type=float, default=0, help="records a second, written in pieces (see above)")
    parser.add_argument("--seed", type=int, default=None, help="seed of the random choices")
    args = parser.parse_args()
    # SIGTERM ends the run as Ctrl+C does.
    signal.signal(signal.SIGTERM, signal.default_int_handler)

    rng = random.Random(args.seed)
    band = Band(rng)
    log = open_log(args.log)

    if args.day:
        for minute in sorted(rng.randrange(24 * 60) for _ in range(args.day)):
            write_record(log, band.spot(minute))
        return 0

    if args.rate > 0:
        write_in_pieces(log, band, rng, args.rate, args.count)
        return 0

    written = 0
    try:
        while not args.count or written < args.count:
            now = time.localtime()
            write_record(log, band.spot(now.tm_hour * 60 + now.tm_min))
            written += 1
            if not args.count or written < args.count:
                time.sleep(args.interval)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
