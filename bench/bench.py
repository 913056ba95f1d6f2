#!/usr/bin/env python3
"""Start-up and memory benchmark: Korvane against the floors (a bare GTK
window, in C and again in gtkmm; the bare engine, a bare window with one web
view made with WebKit's API alone, with its sandbox and without; the module's
floor, the same with the view of Korvane's engine module), surf and Chromium in
app mode, interleaved, on the current X display (no window manager), with a
local site on 127.0.0.1.

    bench.py KORVANE KORVANE_TRACED FLOOR FLOOR_GTKMM ENGINE FLOOR_MODULE MODULE MAPWATCH RESULTS.md [ROUNDS]

KORVANE_TRACED is Korvane built with its start's steps marked. With
ENGINESETTINGS naming enginesettings.c's build, each round also starts the
sandboxed bare engine with the program's engine settings one at a time, all
four, and none, for what each costs the first page. Writes the
table, the steps' timeline and the targets to RESULTS.md, and beside it
results.svg (the table as a chart), steps.svg (the steps' timeline) and
timeline.svg (one start each of Korvane, the bare engine and surf, traced with
strace); prints a line per target last.
"""
import contextlib
import http.server
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

KORVANE, KORVANE_TRACED, FLOOR, FLOOR_GTKMM, ENGINE, FLOOR_MODULE, MODULE, MAPWATCH, RESULTS = sys.argv[1:10]
ROUNDS = int(sys.argv[10]) if len(sys.argv) > 10 else 7
# The programs, in the table's order, with their columns' titles.
TITLES = {"korvane": "korvane", "floor": "floor", "floor-gtkmm": "floor (gtkmm)", "engine": "bare engine",
          "engine-unsandboxed": "bare engine, no sandbox", "module": "module floor", "surf": "surf",
          "chromium": "chromium --app"}
NAMES = tuple(TITLES)
# What each program's environment adds to the benchmark's own.
ENVIRONMENT = {"engine": {"SANDBOX": "1"}}
# The bare engine with the program's engine settings (enginesettings.c, its
# sandbox always on, in the bare engine's window): none, each alone, all four.
ENGINESETTINGS = os.environ.get("ENGINESETTINGS")
SETTINGS = {"none": "", "cache": "cache", "memory": "memory", "cookies": "cookies", "swap": "swap",
            "all four": "cache,memory,cookies,swap"}
for _label, _names in SETTINGS.items():
    ENVIRONMENT[f"settings {_label}"] = {"SETTINGS": _names, "W": "1208", "H": "650"}
# Whose idle CPU is measured (ten seconds from ten seconds after the load): the
# program's, against its peer's target.
IDLE = ("korvane", "surf")
# Traced starts of Korvane (its steps marked), each beside one of the bare engine.
STEP_STARTS = 7
# The figures of the table, in its order: (label, key).
FIGURES = [("window mapped (ms)", "map"), ("start page loaded (ms)", "load"), ("total PSS (MiB)", "pss"),
           ("processes", "procs"), ("CPU to 2 s after load (s)", "cpu"), ("idle CPU over 10 s (%)", "idle")]
PORT = 47321
START = f"http://127.0.0.1:{PORT}/r/?u=1234567&l=http://127.0.0.1:47322/"
BUTTON3 = (203 + 965, 158 + 84)  # the middle of 进入 on screen, with no window manager
TICKS = os.sysconf("SC_CLK_TCK")

PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>Start page</title></head>
<body><h1>Start page</h1><p>A page of the local site.</p>
<script>addEventListener("load", function () { new Image().src = "/loaded"; });</script></body></html>"""
# The start page also reports its first frame: the second animation frame comes
# after the first one is painted. (Only the start page: the 1,000 navigations
# load PAGE, as they always have.)
START_PAGE = PAGE.replace(b"<script>", b"""<script>
requestAnimationFrame(function () { requestAnimationFrame(function () { new Image().src = "/painted"; }); });
""")


class Site(http.server.ThreadingHTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", PORT), Handler)
        self.requests = []  # (monotonic ns, path)
        self.lock = threading.Lock()

    def wait_for(self, path, count=1, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                hits = [t for t, p in self.requests if p == path]
            if len(hits) >= count:
                return hits[count - 1]
            time.sleep(0.002)
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with self.server.lock:
            self.server.requests.append((time.monotonic_ns(), self.path))
        if self.path.startswith(("/loaded", "/painted")):
            body = b""
        else:
            body = START_PAGE if self.path.startswith("/r/") else PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def tree(root):
    """The process ids of `root` and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def proc_sum(pids, read):
    """The sum of read(pid) over `pids`, skipping processes that have ended."""
    total = 0
    for pid in pids:
        try:
            total += read(pid)
        except OSError:
            pass
    return total


def pss_kb(pids):
    def pss(pid):
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            return sum(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
    return proc_sum(pids, pss)


def ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return sum(int(f) for f in fields[11:15])  # utime stime cutime cstime


def cpu_seconds(pids):
    return proc_sum(pids, ticks) / TICKS


def ticks_by_name(pids):
    """Clock ticks used so far by each process of `pids`, by process name."""
    by_name = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
            by_name[name] = by_name.get(name, 0) + ticks(pid)
        except OSError:
            pass
    return by_name


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


@contextlib.contextmanager
def launched(site, name, command, stderr=None):
    """Starts `command` under the MapNotify watcher, in an empty home of its
    own, with the site's log cleared, its standard error to the file `stderr`
    if given. Yields the exec time (monotonic ns), the
    process id and the ms from exec to the map; then ends the whole group."""
    home = tempfile.mkdtemp(prefix=f"bench-{name}-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", **ENVIRONMENT.get(name, {}))
    with site.lock:
        site.requests.clear()
    watch = subprocess.Popen([MAPWATCH, *command], stdout=subprocess.PIPE, stderr=stderr or subprocess.DEVNULL,
                             text=True, env=env, start_new_session=True)
    try:
        started = int(watch.stdout.readline().split()[1])
        pid = int(watch.stdout.readline().split()[1])
        yield started, pid, float(watch.stdout.readline().split()[1])
    finally:
        os.killpg(watch.pid, signal.SIGKILL)
        watch.wait()
        time.sleep(0.5)
        shutil.rmtree(home, ignore_errors=True)


def run(site, name, command, interactive=False):
    result = {}
    with launched(site, name, command) as (started, pid, mapped):
        result["map"] = mapped
        settled = time.monotonic()
        if name not in ("floor", "floor-gtkmm"):
            loaded = site.wait_for("/loaded")
            if loaded is None:
                raise RuntimeError(f"{name}: the start page did not load")
            result["load"] = (loaded - started) / 1e6
            settled = time.monotonic()
        time.sleep(max(0.0, settled + 2 - time.monotonic()))
        pids = tree(pid)
        result["pss"] = pss_kb(pids) / 1024
        result["procs"] = len(pids)
        result["cpu"] = cpu_seconds(pids)
        if name not in IDLE:
            return result
        # Idle: over ten seconds from ten seconds after the load, once GTK's
        # caret has stopped blinking.
        time.sleep(max(0.0, settled + 10 - time.monotonic()))
        pids = tree(pid)
        idle_from = cpu_seconds(pids)
        busy = ticks_by_name(pids)
        time.sleep(10)
        result["idle"] = (cpu_seconds(tree(pid)) - idle_from) / 10 * 100
        for process, used in ticks_by_name(pids).items():  # where the idle time goes
            result[f"ticks {process}"] = used - busy.get(process, 0)
        if interactive:
            result.update(interact(site, pid))
    return result


def interact(site, pid):
    """Clicks 进入 (its default address is the site's /clicked): the time from
    the click to the request, then the memory after 1,000 navigations."""
    xdotool("mousemove", "--sync", *BUTTON3)
    before = time.monotonic_ns()
    xdotool("click", 1)
    arrived = site.wait_for("/clicked", 1)
    click_ms = (arrived - before) / 1e6
    site.wait_for("/loaded", 2)
    time.sleep(2)
    first = pss_kb(tree(pid)) / 1024
    for n in range(2, 1001):
        xdotool("click", 1)
        if site.wait_for("/clicked", n, timeout=10) is None:
            raise RuntimeError(f"navigation {n} did not arrive")
    time.sleep(2)
    return {"click": click_ms, "pss1": first, "pss1000": pss_kb(tree(pid)) / 1024}


# The start-up milestones, in the order they come: (key, label).
MILESTONES = [("display", "libraries loaded, display connected"),
              ("map", "window mapped"), ("module", "engine module opened"),
              ("network", "network process started"), ("web", "web process started"),
              ("bundle", "web process initialised"), ("request", "request at the site"),
              ("painted", "first frame of the page"), ("loaded", "load event")]


def executed(call, program):
    """Whether the traced `call` is an execve of `program` itself (not of
    bubblewrap, which has the program among its arguments)."""
    return call.startswith('execve("') and call.split('"')[1].endswith("/" + program)


def timeline(site, name, command, trace_file):
    """One start traced from outside (strace, stopping only at the calls it
    records): each milestone's time in ms from the program's exec."""
    strace = ["strace", "-f", "-ttt", "-qq", "--seccomp-bpf", "-e", "trace=execve,openat,connect",
              "-e", "signal=none", "-o", trace_file]
    wall_minus_mono = time.time_ns() - time.monotonic_ns()
    with launched(site, name, [*strace, *command]) as (started, _, mapped):
        site.wait_for("/loaded")
        time.sleep(1)
        seen = site_times(site, started)
    wall = {}  # milestone: wall-clock seconds
    program = None
    web = set()  # the web processes' ids
    for line in open(trace_file):
        pid, when, call = line.split(None, 2)
        when = float(when)
        if program is None and call.startswith("execve(") and call.endswith("= 0\n"):
            program, wall["exec"] = pid, when
        elif "ENOENT" in call:
            continue
        elif pid == program and "/tmp/.X11-unix/" in call:
            wall.setdefault("display", when)
        elif "libkorvane-webengine" in call:
            wall.setdefault("module", when)
        elif executed(call, "WebKitNetworkProcess"):
            wall.setdefault("network", when)
        elif executed(call, "WebKitWebProcess"):
            wall.setdefault("web", when)
            web.add(pid)
        elif "injected-bundle" in call and pid in web:  # bubblewrap opens it too, to bind it in the sandbox
            wall.setdefault("bundle", when)
    times = {key: (value - wall["exec"]) * 1000 for key, value in wall.items() if key != "exec"}
    to_exec = lambda mono_ns: ((mono_ns + wall_minus_mono) / 1e9 - wall["exec"]) * 1000
    times["map"] = to_exec(started + mapped * 1e6)
    times.update({key: to_exec(started + ms * 1e6) for key, ms in seen.items()})
    return times


# The steps of Korvane's start that its traced build marks (StartSteps.h), and
# what the site sees: (key, label, whether the first request waits for it). A
# step waits when the main thread's way to the first load runs through it; the
# memory watch runs on a thread of its own, beside it.
STEPS = [("main", "main() entered", True), ("window built", "window built", True),
         ("map", "window mapped", True), ("module loading", "engine module's loading started (worker)", True),
         ("module opened", "engine module opened (worker)", True),
         ("cookie store checked", "stored cookies checked (worker)", True),
         ("sandbox checked", "sandbox checked (worker, beside the module's loading)", True),
         ("engine up", "engine up (main thread)", True), ("context made", "engine context made", True),
         ("memory watch's search", "memory watch's first search (its thread)", False),
         ("view made", "view made", True), ("storage and cookies set", "storage and cookies set", True),
         ("style sheet", "style sheet", True), ("sandbox checked again", "sandbox checked before the first load", True),
         ("load asked", "first load asked", True), ("progress line", "progress line shown", True),
         ("request", "request at the site", True), ("painted", "first frame of the page", False),
         ("loaded", "load event", False)]


def site_times(site, started):
    """When the site saw the start page's request, its first frame and its load,
    in ms from `started` (monotonic ns)."""
    times = {}
    with site.lock:
        for path, key in ((START.split(str(PORT), 1)[1], "request"), ("/painted", "painted"), ("/loaded", "loaded")):
            hits = [t for t, p in site.requests if p == path]
            if hits:
                times[key] = (hits[0] - started) / 1e6
    return times


def steps(site):
    """Korvane's traced build and the bare engine, started in turn STEP_STARTS
    times: the median ms from exec of each step, for each."""
    found = {"korvane": [], "engine": []}
    for _ in range(STEP_STARTS):
        for name, command in (("korvane", [KORVANE_TRACED]), ("engine", [ENGINE, START])):
            with tempfile.TemporaryFile("w+") as log:
                with launched(site, name, command, stderr=log) as (started, _, mapped):
                    if site.wait_for("/loaded") is None or site.wait_for("/painted", timeout=5) is None:
                        raise RuntimeError(f"{name}: the start page did not load")
                    times = {"map": mapped, **site_times(site, started)}
                log.seek(0)
                for line in log:
                    if line.startswith("korvane-step "):
                        _, when, step = line.rstrip("\n").split(" ", 2)
                        times.setdefault(step, (int(when) - started) / 1e6)
            found[name].append(times)
    return {name: {key: statistics.median(t[key] for t in starts if key in t)
                   for key, _, _ in STEPS if any(key in t for t in starts)} for name, starts in found.items()}


def pyplot():
    """matplotlib's plotting interface, drawing SVG without a display."""
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot
    return matplotlib.pyplot


def draw_timeline(timelines, milestones, path, xlabel):
    """One bar per program, cut at each of `milestones` ((key, label) pairs);
    the colour is the step that ends there."""
    plt = pyplot()
    colours = plt.get_cmap("tab20").colors
    figure, axes = plt.subplots(figsize=(11, 0.6 + 0.6 * len(timelines)))
    keys = [key for key, _ in milestones]
    drawn = set()
    for row, (name, times) in enumerate(timelines.items()):
        previous = 0.0
        for key, when in sorted(times.items(), key=lambda item: item[1]):
            index = keys.index(key)
            axes.barh(row, when - previous, left=previous, color=colours[index % 20], edgecolor="white",
                      label=milestones[index][1] if key not in drawn else None)
            drawn.add(key)
            previous = when
        axes.text(previous + 10, row, f"{previous:.0f} ms", va="center", fontsize=9)
    axes.set_yticks(range(len(timelines)), list(timelines))
    axes.invert_yaxis()
    axes.set_xlabel(xlabel)
    handles, labels = axes.get_legend_handles_labels()
    order = sorted(range(len(labels)), key=lambda i: [l for _, l in milestones].index(labels[i]))
    axes.legend([handles[i] for i in order], [labels[i] for i in order], fontsize=8, ncol=4,
                loc="upper center", bbox_to_anchor=(0.5, -0.3))
    figure.savefig(path, bbox_inches="tight")
    plt.close(figure)


def draw_results(med, path):
    """The table as a chart: one panel per figure, medians with min–max."""
    plt = pyplot()
    figures = [(label, key) for label, key in FIGURES if key != "procs"]
    figure, panels = plt.subplots(1, len(figures), figsize=(15, 3.6))
    colours = plt.get_cmap("tab10").colors
    for panel, (label, key) in zip(panels, figures):
        names = [name for name in NAMES if key in med[name]]
        values = [med[name][key] for name in names]
        panel.bar(range(len(names)), [m for m, _, _ in values], color=[colours[NAMES.index(n)] for n in names],
                  yerr=[[m - lo for m, lo, _ in values], [hi - m for m, _, hi in values]], capsize=3)
        panel.set_xticks(range(len(names)), names, rotation=35, ha="right", fontsize=8)
        panel.set_title(label, fontsize=9)
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    site = Site()
    threading.Thread(target=site.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="bench-chromium-")
    programs = {
        "korvane": [KORVANE],
        "floor": [FLOOR],
        "floor-gtkmm": [FLOOR_GTKMM],
        "engine": [ENGINE, START],
        "engine-unsandboxed": [ENGINE, START],
        "module": [FLOOR_MODULE, MODULE, START],
        "surf": ["surf", START],
        "chromium": ["chromium", f"--app={START}", f"--user-data-dir={profile}", "--no-sandbox", "--no-first-run",
                     "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--password-store=basic", "--window-position=203,158",
                     "--window-size=1208,650"],
    }
    if ENGINESETTINGS:
        programs.update({f"settings {label}": [ENGINESETTINGS, START] for label in SETTINGS})
    results = {name: [] for name in programs}
    for round_ in range(ROUNDS + 1):
        for name, command in programs.items():
            shutil.rmtree(profile, ignore_errors=True)
            result = run(site, name, command)
            if round_ > 0:  # round 0 warms the caches up
                results[name].append(result)
            print(f"round {round_} {name}: " + ", ".join(f"{k} {v:.1f}" for k, v in result.items()), flush=True)
    interactive = run(site, "korvane", programs["korvane"], interactive=True)
    print("korvane interactive: " + ", ".join(f"{k} {v:.1f}" for k, v in interactive.items()), flush=True)
    marked = steps(site)
    print("steps: " + "; ".join(f"{name}: " + ", ".join(f"{k} {v:.0f}" for k, v in times.items())
                                for name, times in marked.items()), flush=True)
    timelines = {}
    for name in ("korvane", "engine", "surf"):
        timelines[name] = timeline(site, name, programs[name], os.path.join(tempfile.gettempdir(), f"{name}.strace"))
        print(f"{name} timeline: " + ", ".join(f"{k} {v:.0f}" for k, v in timelines[name].items()), flush=True)
    write(results, interactive, marked, timelines)


def targets(med, interactive):
    """The targets, each as (what, ratio, limit): met when the ratio is at most the limit."""
    ratio = lambda name, key, other: med[name][key][0] / med[other][key][0] if med[other][key][0] else float("inf")
    idle = med["korvane"]["idle"][0] - med["surf"]["idle"][0]
    return [("start page loaded ÷ the sandboxed bare engine's", ratio("korvane", "load", "engine"), 1.0),
            ("window mapped ÷ the sandboxed bare engine's", ratio("korvane", "map", "engine"), 0.5),
            ("window mapped ÷ the gtkmm floor's", ratio("korvane", "map", "floor-gtkmm"), 1.3),
            ("total PSS ÷ the sandboxed bare engine's", ratio("korvane", "pss", "engine"), 1.05),
            ("idle CPU, Korvane's less surf's (percentage points)", idle, 0.0),
            ("PSS after 1,000 navigations ÷ after the first", interactive["pss1000"] / interactive["pss1"], 1.05),
            ("start page loaded ÷ surf's", ratio("korvane", "load", "surf"), 0.9)]


def write(results, interactive, marked, timelines):
    med = {name: {key: summary([r.get(key, 0) for r in runs]) for key in runs[0]} for name, runs in results.items()}
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
               platform.processor())
    out = [f"Measured {time.strftime('%Y-%m-%d')} on {os.cpu_count()} cores ({cpu}), Debian "
           f"{open('/etc/debian_version').read().strip()}, Xvfb, {ROUNDS} interleaved rounds after a warm-up; "
           "median (min–max); ratios of the medians.", "",
           "| figure | " + " | ".join(TITLES.values()) + " | "
           + " | ".join(f"korvane ÷ {TITLES[name]}" for name in NAMES[1:]) + " |",
           "|---|" + "---|" * (2 * len(NAMES) - 1)]
    for label, key in FIGURES:
        cells = []
        for name in NAMES:
            if key in med[name]:
                m, lo, hi = med[name][key]
                cells.append(f"{m:.1f} ({lo:.1f}–{hi:.1f})" if key != "procs" else f"{m:.0f}")
            else:
                cells.append("–")
        ratios = []
        for other in NAMES[1:]:
            if key in med[other] and med[other][key][0] > 0 and key in med["korvane"]:
                ratios.append(f"{med['korvane'][key][0] / med[other][key][0]:.2f}")
            else:
                ratios.append("–")
        out.append(f"| {label} | " + " | ".join(cells + ratios) + " |")
    sandbox, module = [], []
    for label, key in FIGURES:
        on, off, ours = med["engine"].get(key), med["engine-unsandboxed"].get(key), med["module"].get(key)
        if on and off and off[0] > 0:
            sandbox.append(f"{label} {on[0] / off[0]:.2f} ×")
        if on and ours and on[0] > 0:
            module.append(f"{label} {ours[0] / on[0]:.2f} ×")
    out += ["", "What the sandbox costs the bare engine (with it ÷ without it, medians): " + "; ".join(sandbox) + ".",
            "", "What Korvane's engine module adds to the sandboxed bare engine (the module's floor ÷ the bare engine, "
            "medians): " + "; ".join(module) + "."]
    if ENGINESETTINGS:
        out += ["", "Each of the program's engine settings alone, and all four, in the sandboxed bare engine "
                    "(enginesettings.c), ÷ the same engine with none (medians; its own figures in parentheses):", "",
                "| setting | start page loaded | total PSS | CPU to 2 s after load |", "|---|---|---|---|"]
        none = med["settings none"]
        for label in SETTINGS:
            these = med[f"settings {label}"]
            out.append(f"| {label} | " + " | ".join(
                f"{these[key][0] / none[key][0]:.2f} ({these[key][0]:.1f})" if none[key][0] else "–"
                for key in ("load", "pss", "cpu")) + " |")
    out += ["", f"Korvane alone: click on 进入 to the request at the site {interactive['click']:.1f} ms "
                f"(including starting xdotool); total PSS {interactive['pss1']:.1f} MiB after the first navigation, "
                f"{interactive['pss1000']:.1f} MiB after 1,000 "
                f"({interactive['pss1000'] / interactive['pss1']:.2f} ×).", "",
            f"Idle CPU by process, in clock ticks of 1/{TICKS} s over the 10 s (median): "
            + "; ".join(f"{name}: " + ", ".join(f"{key[6:]} {m:.0f}" for key, (m, _, _) in sorted(med[name].items())
                                                if key.startswith("ticks ")) for name in IDLE) + "."]
    out += ["", f"The steps of the start, ms from exec (medians of {STEP_STARTS} starts of Korvane's traced build, "
                "each beside one of the sandboxed bare engine); path: whether the first request waits for the step:",
            "", "| step | korvane | bare engine | path |", "|---|---|---|---|"]
    for key, label, on_path in sorted(STEPS, key=lambda step: marked["korvane"].get(step[0], float("inf"))):
        if key in marked["korvane"]:
            engine = f"{marked['engine'][key]:.0f}" if key in marked["engine"] else "–"
            out.append(f"| {label} | {marked['korvane'][key]:.0f} | {engine} | {'yes' if on_path else 'no'} |")
    out += ["", "Start-up timeline, one start each traced with strace (ms from exec; tracing adds to each step):", "",
            "| milestone | " + " | ".join(timelines) + " |", "|---|" + "---|" * len(timelines)]
    for key, label in MILESTONES:
        out.append(f"| {label} | " + " | ".join(f"{times[key]:.0f}" if key in times else "–"
                                               for times in timelines.values()) + " |")
    folder = os.path.dirname(os.path.abspath(RESULTS))
    draw_results(med, os.path.join(folder, "results.svg"))
    draw_timeline(timelines, MILESTONES, os.path.join(folder, "timeline.svg"),
                  "ms from exec (one traced start each; each colour is the step that ends at that milestone)")
    draw_timeline({"korvane": marked["korvane"], "bare engine": marked["engine"]},
                  [(key, label) for key, label, _ in STEPS], os.path.join(folder, "steps.svg"),
                  f"ms from exec (medians of {STEP_STARTS} starts; each colour is the step that ends at that mark)")
    verdicts = [f"target: {what} {value:.2f} (at most {limit:.2f}): {'met' if value <= limit else 'MISSED'}"
                for what, value, limit in targets(med, interactive)]
    out += ["", "Against the targets:", ""] + [f"- {line[8:]}" for line in verdicts]
    text = "\n".join(out) + "\n"
    with open(RESULTS, "w") as results_file:
        results_file.write(text)
    print(text)
    print("\n".join(verdicts))


if __name__ == "__main__":
    main()
