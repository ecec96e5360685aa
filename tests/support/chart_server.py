#!/usr/bin/env python3
"""A static web server on 127.0.0.1 for the web page tests.

    chart_server.py ROOT PORTFILE REQUESTLOG [--charts A.png B.png --switch-after N]

Serves the files of ROOT on a free port, which it writes to PORTFILE once it
listens, and appends the path of every request to REQUESTLOG, one a line.

With --charts, /chart.png is not taken from ROOT: the first N requests get
A.png, every later one B.png, each with a Last-Modified date of its own (A
of 2001-01-01, B of 2002-02-02, 12:00 UTC), so a test can tell from the
page which one it shows. Conditional requests are answered in full. Its
answers are then dated (the Date header) five seconds after B was made, as
if B had just been drawn: the page takes a picture's age on the server's
clock and would call B, made in 2002, stale today.
"""

import argparse
import email.utils
import functools
import http.server
import os
import sys

CHART_DATES = (978350400, 1012651200)  # 2001-01-01 and 2002-02-02, 12:00 UTC
ANSWER_DATE = CHART_DATES[1] + 5


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("portfile")
    parser.add_argument("requestlog")
    parser.add_argument("--charts", nargs=2, metavar=("A", "B"))
    parser.add_argument("--switch-after", type=int, default=1)
    args = parser.parse_args()

    charts = []
    if args.charts:
        for path in args.charts:
            with open(path, "rb") as f:
                charts.append(f.read())
    chart_requests = [0]

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            with open(args.requestlog, "a") as log:
                log.write(self.path + "\n")
            if charts and self.path.split("?")[0] == "/chart.png":
                chart_requests[0] += 1
                which = 0 if chart_requests[0] <= args.switch_after else 1
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(charts[which])))
                self.send_header("Last-Modified", email.utils.formatdate(CHART_DATES[which], usegmt=True))
                self.end_headers()
                self.wfile.write(charts[which])
                return
            super().do_GET()

        def date_time_string(self, timestamp=None):
            if charts and timestamp is None:
                return email.utils.formatdate(ANSWER_DATE, usegmt=True)
            return super().date_time_string(timestamp)

        def log_message(self, format, *arguments):
            sys.stderr.write("chart_server: " + (format % arguments) + "\n")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=args.root))
    temporary = args.portfile + ".part"
    with open(temporary, "w") as f:
        f.write(str(server.server_address[1]) + "\n")
    os.replace(temporary, args.portfile)
    server.serve_forever()


if __name__ == "__main__":
    main()
