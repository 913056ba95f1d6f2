#!/usr/bin/env python3
"""Speedometer 3 in the pane, in the sandboxed bare engine (with the program's
engine settings one at a time, and all together) and in surf, interleaved, on
the current X display (no window manager), served from 127.0.0.1.

    speedometer.py FOLDER KORVANE ENGINESETTINGS RESULTS.md [ROUNDS] [TARGETS]

FOLDER is Speedometer's copy; KORVANE is built with START (below) as its
start page. Each run is one of three iterations; the targets of
a round go in a new order each round. TARGETS, comma-separated, picks some
(all by default). Writes the scores, their medians and their ratios to the
sandboxed bare engine to RESULTS.md and prints a line per target last.
"""
import http.server
import mimetypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

FOLDER, KORVANE, ENGINE, RESULTS = sys.argv[1:5]
ROUNDS = int(sys.argv[5]) if len(sys.argv) > 5 else 5
PORT = 47331
RUN = "/index.html?startAutomatically=true&iterationCount=3"
# Where every target begins: the program's start page is a referral address,
# which the site sends on to the run.
START = f"http://127.0.0.1:{PORT}/r/?u=1234567&l=http://127.0.0.1:{PORT}/"
# The pane's viewport, which every other target's window is given.
WIDTH, HEIGHT = 1209, 505
TWO_CORES = ["taskset", "-c", "0,1"]
# Each target: its title, its command and its environment's additions.
TARGETS = {
    "pane": ("the pane", [KORVANE], {}),
    "engine": ("bare engine", [ENGINE, START], {}),
    "surf": ("surf", ["surf", START], {}),
    "cache": ("engine + cache model", [ENGINE, START], {"SETTINGS": "cache"}),
    "memory": ("engine + memory limit", [ENGINE, START], {"SETTINGS": "memory"}),
    "memory-late": ("engine + memory limit, pressure from 80 %", [ENGINE, START],
                    {"SETTINGS": "memory", "MEMORY_THRESHOLDS": "0.8,0.9"}),
    "cookies": ("engine + cookies and tracking", [ENGINE, START], {"SETTINGS": "cookies"}),
    "swap": ("engine + process swap", [ENGINE, START], {"SETTINGS": "swap"}),
    "all": ("engine + all four", [ENGINE, START], {"SETTINGS": "cache,memory,cookies,swap"}),
    "pane-2": ("the pane, 2 cores", TWO_CORES + [KORVANE], {}),
    "engine-2": ("bare engine, 2 cores", TWO_CORES + [ENGINE, START], {}),
}
PICKED = sys.argv[6].split(",") if len(sys.argv) > 6 else list(TARGETS)
# Waits for the run's end and sends its score: the page cannot tell anyone itself.
REPORT = b"""<script>
const korvaneBench = setInterval(() => {
  const state = document.body.dataset.benchmarkState;
  if (state !== "DONE" && state !== "ERROR") return;
  clearInterval(korvaneBench);
  const score = state === "DONE" ? document.getElementById("result-number").textContent : "error";
  fetch("/score?n=" + encodeURIComponent(score));
}, 250);
</script></body>"""


class Site(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", PORT), Handler)
        self.scores = []
        self.lock = threading.Condition()

    def handle_error(self, request, client_address):
        # A target ended with its requests under way: nothing to report.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)

    def score(self, timeout):
        with self.lock:
            self.lock.wait_for(lambda: self.scores, timeout)
            return self.scores.pop() if self.scores else None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/score":
            with self.server.lock:
                self.server.scores.append(urllib.parse.parse_qs(url.query)["n"][0])
                self.server.lock.notify_all()
            body, kind = b"", "text/plain"
        elif url.path == "/r/":
            self.send_response(302)
            self.send_header("Location", RUN)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        else:
            path = os.path.realpath(os.path.join(FOLDER, urllib.parse.unquote(url.path).lstrip("/")))
            if os.path.isdir(path):
                path = os.path.join(path, "index.html")
            if not path.startswith(os.path.realpath(FOLDER) + os.sep) or not os.path.isfile(path):
                print(f"not in the copy: {url.path}", file=sys.stderr, flush=True)
                self.send_error(404)
                return
            with open(path, "rb") as file:
                body = file.read()
            if url.path == "/index.html":
                body = body.replace(b"</body>", REPORT, 1)
            kind = mimetypes.guess_type(path)[0] or "application/octet-stream"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def run(site, name):
    """One run of three iterations in `name`, in an empty home of its own: its score."""
    title, command, extra = TARGETS[name]
    home = tempfile.mkdtemp(prefix=f"speedometer-{name}-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", W=str(WIDTH), H=str(HEIGHT), **extra)
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        if name == "surf":  # surf has no size of its own to give
            window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(process.pid)], check=True,
                                    capture_output=True, text=True).stdout.split()[0]
            subprocess.run(["xdotool", "windowsize", window, str(WIDTH), str(HEIGHT)], check=True)
        score = site.score(timeout=600)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        time.sleep(1)
        shutil.rmtree(home, ignore_errors=True)
    if score is None:
        raise RuntimeError(f"{title}: no score in ten minutes")
    return None if score == "error" else float(score)  # a suite failed in it


def show(score):
    return "error" if score is None else f"{score:.2f}"


def main():
    site = Site()
    threading.Thread(target=site.serve_forever, daemon=True).start()
    scores = {name: [] for name in PICKED}
    for round_ in range(ROUNDS):
        order = PICKED[round_ % len(PICKED):] + PICKED[:round_ % len(PICKED)]
        for name in order:
            scores[name].append(run(site, name))
            print(f"round {round_ + 1}: {TARGETS[name][0]}: {show(scores[name][-1])}", flush=True)
    median = {name: statistics.median(v for v in values if v is not None) for name, values in scores.items()
              if any(v is not None for v in values)}
    base = median.get("engine")
    lines = ["| target | runs | median | ÷ bare engine |", "|---|---|---|---|"]
    for name in PICKED:
        ratio = f"{median[name] / base:.3f}" if base and name in median else "–"
        if name == "pane-2" and "engine-2" in median and name in median:
            ratio = f"{median[name] / median['engine-2']:.3f} (÷ bare engine, 2 cores)"
        lines.append(f"| {TARGETS[name][0]} | {', '.join(map(show, scores[name]))} | {show(median.get(name))} | {ratio} |")
    verdicts = []
    if base and "pane" in median:
        ratio = median["pane"] / base
        verdicts.append(f"target: Speedometer 3 score ÷ the sandboxed bare engine's {ratio:.2f} (at least 1.00): "
                        + ("met" if ratio >= 1.0 else "MISSED"))
    with open(RESULTS, "w") as out:
        out.write("# Speedometer 3, interleaved\n\n" + f"{ROUNDS} rounds of one run (three iterations) each, "
                  f"viewport {WIDTH}×{HEIGHT}, the engine's sandbox on.\n\n" + "\n".join(lines) + "\n\n"
                  + "\n".join(verdicts) + "\n")
    print("\n".join(lines))
    print("\n".join(verdicts))


if __name__ == "__main__":
    main()
