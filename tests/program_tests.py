#!/usr/bin/env python3
"""The real program, started as a user starts it, on the current X display
(with a window manager), loading its pages from the local site.

    program_tests.py PROGRAM PORT START_PAGE HELP_LINK [TEST_NAME...]
    program_tests.py --list         the cases' names, one a line

PROGRAM_TESTS, when set, holds unittest -k patterns that choose the cases.
"""
import http.client
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LISTING = sys.argv[1:] == ["--list"]
PROGRAM, PORT, START_PAGE, HELP_LINK = ("korvane", 0, "/r/", "") if LISTING else \
    (sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4])
SITE = f"http://127.0.0.1:{PORT}"
START_TARGET = START_PAGE[START_PAGE.index("/r/"):]
CAPTION = "Korvane IP地址修改器 IP更改软件"

# Middles of controls in the client area.
EDIT1 = (620, 22)
EDIT2 = (1064, 50)
BUTTON1, BUTTON2, BUTTON3 = (733, 116), (829, 116), (965, 84)
CHECKBOXES = [(502, 56), (502, 88), (502, 118), (702, 56), (702, 88)]
# The click target of the site's hostile pages, in the web pane's top-left corner.
PAGE_TARGET = (60, 168)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def command_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return ""


def sanitized():
    """Whether the program is the address sanitizer's build."""
    return "libasan" in subprocess.run(["ldd", PROGRAM], capture_output=True, text=True).stdout


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command's name; none once the process has gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return []


def descendants(root):
    """The process ids under `root`, from each process's parent in /proc."""
    parents = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        fields = stat_fields(entry)
        if fields:
            parents[int(entry)] = int(fields[1])
    found, todo = [], [root]
    while todo:
        below = todo.pop()
        children = [pid for pid, parent in parents.items() if parent == below]
        found += children
        todo += children
    return found


class Site:
    def __init__(self):
        handle, self.log = tempfile.mkstemp(prefix="korvane-site-")
        os.close(handle)
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "support", "site.py"), str(PORT), self.log])
        if not self.wait(lambda: self.text().startswith("READY"), 10):
            raise RuntimeError(f"the local site did not start on port {PORT}")

    def stop(self):
        self.process.terminate()
        self.process.wait()
        os.unlink(self.log)

    def text(self):
        with open(self.log, encoding="utf-8") as log:
            return log.read()

    def requests(self):
        return [line.split("\t") for line in self.text().splitlines() if "\t" in line]

    def ask(self, target):
        """Requests `target` of the site directly, as the tests' own switch."""
        connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10)
        connection.request("GET", target)
        connection.getresponse().read()
        connection.close()

    def times(self, target):
        """When `target` was requested, by this machine's monotonic clock."""
        return [float(r[6]) for r in self.requests() if r[1] == target]

    def count(self, target, host=None):
        return sum(1 for r in self.requests() if r[1] == target and (host is None or r[2] == host))

    def still(self, name):
        """How often the page /alive/NAME has asked for /still/NAME?N while shown."""
        return sum(1 for r in self.requests() if r[1].startswith(f"/still/{name}?"))

    @staticmethod
    def wait(condition, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.05)
        return condition()


class ProcessKiller:
    """Kills each new page process of the program's as it appears, as the
    out-of-memory killer may: the bubblewrap that the engine starts it in,
    before the process inside has said its id to the engine. Watches the
    program's children on a thread of its own until stopped."""

    def __init__(self, pid):
        self.pid, self.killed, self.stopped = pid, [], False
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopped = True
        self.thread.join()

    def children(self):
        found = []
        try:
            for task in os.listdir(f"/proc/{self.pid}/task"):
                with open(f"/proc/{self.pid}/task/{task}/children") as children:
                    found += map(int, children.read().split())
        except OSError:
            pass
        return found

    def watch(self):
        with open(f"/proc/{self.pid}/cmdline", "rb") as line:
            program = line.read()
        seen = set()
        while not self.stopped:
            for child in set(self.children()) - seen:
                try:
                    with open(f"/proc/{child}/cmdline", "rb") as line:
                        command = line.read()
                except OSError:
                    continue
                if command == program:
                    continue  # not yet what it runs: forked, not yet executed
                seen.add(child)
                if b"/WebKitWebProcess\0" in command:
                    try:
                        os.kill(child, signal.SIGKILL)
                        self.killed.append(child)
                    except OSError:
                        pass
            time.sleep(0.0005)


class Desktop:
    """Private XDG folders in which record-browser is the default web browser."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="korvane-desktop-")
        self.log = os.path.join(self.folder, "opened.log")
        subprocess.run([os.path.join(HERE, "support", "make-desktop"), self.folder], check=True)
        config = os.path.join(self.folder, "config")
        home = os.path.join(self.folder, "home")
        os.makedirs(home)
        self.env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(self.folder, "data"),
                        XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(self.folder, "cache"),
                        KORVANE_BROWSER_LOG=self.log)

    def opened(self):
        with open(self.log, encoding="utf-8") as log:
            return log.read().splitlines()

    def remove(self):
        shutil.rmtree(self.folder)


class Program:
    """One run of the program; its window is found by its caption."""

    def __init__(self, *args, env=None, cwd=None, wrapper=()):
        # What the program writes to standard error is kept, to be shown when it fails.
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([*wrapper, PROGRAM, *args], env=env, cwd=cwd, start_new_session=True,
                                        stdout=subprocess.PIPE, stderr=self.errors, text=True)
        # Polled rather than "search --sync": xdotool gives up when a window it is
        # looking at disappears, as the windows of an earlier run may.
        found = []
        Site.wait(lambda: found.extend(self.visible_windows(CAPTION)) or found, 30)
        if not found:
            self.stop()
            raise AssertionError("the window did not appear; standard error ends:\n" + self.error_output())
        self.window = found[0]
        Site.wait(lambda: self.client_origin() is not None, 5)

    def geometry(self):
        """The client area's place and size, the frame's extents and the window's state."""
        props = subprocess.run(["xprop", "-id", self.window, "_NET_FRAME_EXTENTS", "_NET_WM_STATE"],
                               capture_output=True, text=True).stdout
        size = xdotool("getwindowgeometry", self.window).split("Geometry:")[1].split()[0]
        return self.client_origin(), size, props

    def client_origin(self):
        info = subprocess.run(["xwininfo", "-id", self.window], capture_output=True, text=True).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if "Absolute upper-left" in line)
        if len(fields) != 2:
            return None
        return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])

    def click(self, point, button=1):
        x, y = self.client_origin()
        # xdotool's --sync waits for the pointer to move, which one already
        # in place never does: it gives up after 15 s.
        where = dict(field.split(":") for field in xdotool("getmouselocation").split()[:2])
        if (int(where["x"]), int(where["y"])) != (x + point[0], y + point[1]):
            xdotool("mousemove", "--sync", x + point[0], y + point[1])
        xdotool("click", button)
        time.sleep(0.1)

    def keys(self, *keys):
        xdotool("key", "--clearmodifiers", "--delay", 30, *keys)
        time.sleep(0.1)

    def type(self, text):
        # A character without a key of its own is typed through a key that xdotool
        # remaps for it; a slow program must read each one before the next remapping.
        delay = 20 if text.isascii() else 250
        xdotool("type", "--delay", delay, text)
        time.sleep(0.1)

    def set_address(self, text):
        self.click(EDIT2)
        self.keys("ctrl+a", "BackSpace")
        if text:
            self.type(text)

    def web_processes(self):
        """The engine's web content processes in the program's tree."""
        return {pid for pid in descendants(self.process.pid) if command_of(pid) == "WebKitWebProces"}

    def visible_windows(self, caption=None):
        name = "^" + caption + "$" if caption else "."
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", name],
                              capture_output=True, text=True).stdout.split()

    def window_names(self):
        # By name rather than through xdotool's search, whose pattern does not match Chinese text.
        return [xdotool("getwindowname", window).strip() for window in self.visible_windows()]

    def close(self, timeout=20):
        subprocess.run(["wmctrl", "-i", "-c", self.window], check=True)
        return self.process.wait(timeout)

    def error_text(self):
        """All the program has written to standard error so far."""
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def own_lines(self):
        """The lines the program itself has written to standard error, each
        headed by its name; the toolkit's and the engine's warnings are left
        out, which differ from one system to another."""
        head = os.path.basename(PROGRAM) + ": "
        return [line for line in self.error_text().splitlines() if line.startswith(head)]

    def error_output(self):
        """The end of standard error, to show when the program fails."""
        return self.error_text()[-4000:]

    def stop(self):
        """Ends the program and whatever it started that outlives it (the engine's
        processes end a moment after it, writing to the program's folders)."""
        def signal_group(number):
            try:
                os.killpg(self.process.pid, number)
                return True
            except ProcessLookupError:
                return False
        signal_group(signal.SIGKILL)
        self.process.wait()
        Site.wait(lambda: not signal_group(0), 10)

    def kill(self):
        self.stop()
        self.process.stdout.close()
        self.errors.close()


class GnomeSession:
    """GNOME's compositor, mutter, run headless on a private runtime folder and
    D-Bus session: a Wayland session with XWayland, or with no X display at all.
    `env` holds what a program started in the session sees."""

    def __init__(self, xwayland):
        self.runtime = tempfile.mkdtemp(prefix="korvane-session-")
        os.chmod(self.runtime, 0o700)
        written = os.path.join(self.runtime, "session.json")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        # mutter runs the command after "--" inside its session: one that writes
        # the session's settings down, then waits.
        record = ("import json, os, sys, time; names = ('DISPLAY', 'WAYLAND_DISPLAY', 'XAUTHORITY', "
                  "'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR'); json.dump({n: os.environ[n] for n in names "
                  f"if n in os.environ}}, open({written!r}, 'w')); time.sleep(3600)")
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor", "1920x1080",
             "--wayland-display", "korvane-session", *([] if xwayland else ["--no-x11"]),
             "--", sys.executable, "-c", record],
            env=env, start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not Site.wait(lambda: os.path.exists(written) and os.path.getsize(written) > 0, 30):
            self.stop()
            raise RuntimeError("mutter did not start")
        with open(written, encoding="utf-8") as settings:
            self.env = json.load(settings)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class ProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = Site()

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()

    def skip(self, why):
        """Skips this test, saying why on the line that ./test.sh gathers into its summary."""
        # On a line of its own, after unittest's unfinished "test ... ".
        print(f"\nSkipped: {self.id().split('.')[-1]}: {why}", file=sys.stderr, flush=True)
        self.skipTest(why)

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)

    def start(self, *args, env=None, cwd=None, wrapper=()):
        program = Program(*args, env=env or self.desktop.env, cwd=cwd, wrapper=wrapper)
        self.addCleanup(program.kill)
        return program

    def use_display(self, display, xauthority=None):
        """Points this test's own X tools at another display until the test ends."""
        for name, value in (("DISPLAY", display), ("XAUTHORITY", xauthority)):
            old = os.environ.get(name)
            self.addCleanup(lambda name=name, old=old: os.environ.pop(name, None) if old is None
                            else os.environ.__setitem__(name, old))
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

    def assertEndsWith0WhenClosed(self, program):
        status = program.close()
        self.assertEqual(status, 0, f"exit status {status}; standard error ends:\n{program.error_output()}")

    def barrier(self, program, name):
        """Loads /barrier/NAME through the address box and 进入, and says whether
        the site got it. The program handles the user's input in order, so once
        the site has it, whatever the input before asked for has reached the
        site too."""
        target = f"/barrier/{name}"
        program.set_address(SITE + target)
        program.click(BUTTON3)
        return Site.wait(lambda: self.site.count(target) >= 1)

    def test_start_page_once_addresses_as_typed_and_exit_status_0(self):
        before = self.site.count(START_TARGET)
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1), "start page requested")

        # The default text of the address box loads as it stands.
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/", host=f"localhost:{PORT}") >= 1))

        for typed, target in [
            (f"{SITE}/typed/one?x=1&y=2", "/typed/one?x=1&y=2"),
            (f"{SITE}/typed/two#fragment", "/typed/two"),
            (f"{SITE}/typed/three?q=a+b%20c", "/typed/three?q=a+b%20c"),
            # Unicode travels as UTF-8, percent-encoded by the engine.
            (f"{SITE}/路径/文件?q=中文 测试", "/%E8%B7%AF%E5%BE%84/%E6%96%87%E4%BB%B6?q=%E4%B8%AD%E6%96%87%20%E6%B5%8B%E8%AF%95"),
        ]:
            with self.subTest(typed=typed):
                program.set_address(typed)
                program.click(BUTTON3)
                self.assertTrue(Site.wait(lambda: self.site.count(target) == 1), f"{target} requested once")
                self.assertEqual([r[0] for r in self.site.requests() if r[1] == target], ["GET"])

        # The typed addresses came after it: a second request of the start page would have too.
        self.assertEqual(self.site.count(START_TARGET), before + 1, "the start page was requested only once")
        self.assertEndsWith0WhenClosed(program)

    def test_the_start_page_is_not_held_up_by_the_window(self):
        # A page process that has just started answers the engine's first
        # question about the page only once the page's response has been let
        # through by the window, and until then the engine holds any redraw of
        # the page for up to half a second: the window, and the page with it,
        # stood still. Six starts, each with a new page process.
        self.site.ask("/start-page-reports-load?on=1")
        self.addCleanup(self.site.ask, "/start-page-reports-load?on=0")
        for run in range(6):
            with self.subTest(run=run):
                reported = self.site.count("/start-page-loaded")
                program = self.start()
                self.assertTrue(Site.wait(lambda: self.site.count("/start-page-loaded") > reported), "loaded")
                took = self.site.times("/start-page-loaded")[-1] - self.site.times(START_TARGET)[-1]
                self.assertLess(took, 0.3, "from the start page's request to its load event (s)")
                self.assertEndsWith0WhenClosed(program)

    def test_clicks_as_the_window_appears_each_make_one_request_in_order(self):
        # As soon as the window is on screen, while the engine is still coming
        # up: 进入 with the address box as it stands, then two addresses, each
        # typed and sent with 进入 0.1 s after the click before. The start page
        # and every click reach the site, once each and in order, and the pane
        # ends on the last. The engine comes up some tens of milliseconds after
        # the window: a run in which it was up before the first click shows
        # nothing of this, and is made again, a few times at most.
        for run in range(5):
            mark = len(self.site.requests())
            program = self.start()
            x, y = program.client_origin()
            xdotool("mousemove", x + BUTTON3[0], y + BUTTON3[1], "click", 1)
            first_click = time.monotonic()  # the click is in by then
            time.sleep(0.1)
            for n in (2, 3):
                # "type" takes the rest of its command line as the text to type.
                xdotool("mousemove", x + EDIT2[0], y + EDIT2[1], "click", 1, "key", "ctrl+a",
                        "type", "--delay", 1, f"{SITE}/alive/early-{n}-{run}")
                xdotool("mousemove", x + BUTTON3[0], y + BUTTON3[1], "click", 1, "sleep", 0.1)
            self.assertTrue(Site.wait(lambda: self.site.count(f"/alive/early-3-{run}") >= 1),
                            "the last click's address requested")
            # The page shown has asked for more for over a second.
            self.assertTrue(Site.wait(lambda: self.site.still(f"early-3-{run}") >= 7), "the last page stays")
            requests = self.site.requests()[mark:]
            start = next(float(r[6]) for r in requests if r[1] == START_TARGET)
            if first_click < start:
                break
            program.kill()
        self.assertLess(first_click, start, "in five runs, the engine was up before the first click")
        asked = [r[1] for r in requests
                 if r[1] in (START_TARGET, f"/alive/early-2-{run}", f"/alive/early-3-{run}") or r[2] == f"localhost:{PORT}"]
        self.assertEqual(asked, [START_TARGET, "/", f"/alive/early-2-{run}", f"/alive/early-3-{run}"])
        # The page shown asks the site for more while it is on screen.
        latest = max(float(r[6]) for r in requests)
        shown = {r[1].split("?")[0] for r in requests if r[1].startswith("/still/") and float(r[6]) > latest - 1.0}
        self.assertEqual(shown, {f"/still/early-3-{run}"})
        self.assertEndsWith0WhenClosed(program)

    def test_enter_in_the_address_box_and_an_empty_box(self):
        program = self.start()
        program.set_address(f"{SITE}/by-enter")
        program.keys("Return")
        program.keys("KP_Enter")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/by-enter") >= 1), "the button still navigates")
        self.assertTrue(self.barrier(program, "after-keys"))
        self.assertEqual(self.site.count("/by-enter"), 1, "the keys navigated too")

        # An empty box: one more navigation, which loads nothing and reports
        # nothing; the next address loads as usual.
        requests = len(self.site.requests())
        program.set_address("")
        program.click(BUTTON3)
        program.set_address(f"{SITE}/after-empty")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/after-empty") == 1), "still working")
        self.assertEqual([r[1] for r in self.site.requests()[requests:]], ["/after-empty"])
        self.assertEqual(program.visible_windows(), [program.window], "no message box opened")
        self.assertEndsWith0WhenClosed(program)

    def test_the_pane_answers_a_browser_controls_keys_and_buttons(self):
        # Two pages loaded through the address box, then a click into the pane.
        # Each page asks for /width/NAME?W when it has loaded and when its width
        # in CSS pixels changes, as zooming changes it.
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) >= 1))
        widths = lambda name: [int(r[1].split("?")[1]) for r in self.site.requests()
                               if r[1].startswith(f"/width/{name}?")]
        for name in ("first", "second"):
            program.set_address(f"{SITE}/keys/{name}")
            program.click(BUTTON3)
            self.assertTrue(Site.wait(lambda: widths(name)), f"/keys/{name} loaded")
        program.click(PAGE_TARGET)

        # Each key or mouse button, and the page the site sees loaded again for it.
        for press, name in [("alt+Left", "first"), ("alt+Right", "second"), (8, "first"), (9, "second"),
                            ("F5", "second"), ("ctrl+r", "second")]:
            with self.subTest(press=press):
                loads, reports = self.site.count(f"/keys/{name}"), len(widths(name))
                program.keys(press) if isinstance(press, str) else program.click(PAGE_TARGET, press)
                self.assertTrue(Site.wait(lambda: self.site.count(f"/keys/{name}") == loads + 1), "loaded again")
                self.assertTrue(Site.wait(lambda: len(widths(name)) > reports), "and shown")
        # Zoom: the page is narrower in its own pixels when zoomed in, wider when zoomed out.
        base = widths("second")[-1]
        for press, narrower in [("ctrl+plus", True), ("ctrl+0", None), ("ctrl+minus", False), ("ctrl+0", None)]:
            with self.subTest(press=press):
                reports = len(widths("second"))
                program.keys(press)
                self.assertTrue(Site.wait(lambda: len(widths("second")) > reports), "the page's width changed")
                width = widths("second")[-1]
                if narrower is None:
                    self.assertEqual(width, base, "back to 100 %")
                else:
                    self.assertEqual(width < base, narrower, f"{width} against {base}")

        # With the focus in the address box the same keys and buttons do nothing there.
        program.click(EDIT2)
        requests = len(self.site.requests())
        program.keys("alt+Left", "alt+Right", "F5", "ctrl+r", "ctrl+plus", "ctrl+minus", "ctrl+0")
        program.click(EDIT2, 8)
        program.click(EDIT2, 9)
        self.assertTrue(self.barrier(program, "after-keys-in-the-box"))
        self.assertEqual([r[1] for r in self.site.requests()[requests:]], ["/barrier/after-keys-in-the-box"])

        # A page that takes F5 and Alt+Left for itself keeps them: only Ctrl+R
        # reloads it, and only the mouse's back button goes back.
        program.set_address(f"{SITE}/keys/keep")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: widths("keep")))
        program.click(PAGE_TARGET)
        program.keys("F5", "alt+Left")
        self.assertTrue(Site.wait(lambda: self.site.count("/kept/F5") == 1), "the page had F5")
        self.assertTrue(Site.wait(lambda: self.site.count("/kept/ArrowLeft") == 1), "and Alt+Left")
        program.keys("ctrl+r")
        self.assertTrue(Site.wait(lambda: len(widths("keep")) == 2), "Ctrl+R reloaded it")
        self.assertEqual(self.site.count("/keys/keep"), 2, "loaded, and reloaded once")
        loads = self.site.count("/barrier/after-keys-in-the-box")
        program.click(PAGE_TARGET, 8)
        self.assertTrue(Site.wait(lambda: self.site.count("/barrier/after-keys-in-the-box") == loads + 1),
                        "the back button went back")
        self.assertEndsWith0WhenClosed(program)

    def test_the_option_panel_does_nothing(self):
        before = self.site.count(START_TARGET)
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1))
        requests = len(self.site.requests())
        program.click(EDIT1)
        program.type("00:1A:2B:3C:4D:5E")
        program.keys("Return")
        for box in CHECKBOXES:
            program.click(box)
        for box in CHECKBOXES:
            program.click(box)
        program.click(BUTTON1)
        program.click(BUTTON2)
        program.click(BUTTON1)
        self.assertTrue(self.barrier(program, "after-options"))
        self.assertEqual([r[1] for r in self.site.requests()[requests:]], ["/barrier/after-options"],
                         "the option panel made a request")
        self.assertEqual(program.visible_windows(), [program.window])
        self.assertEqual(xdotool("getwindowname", program.window).strip(), CAPTION)
        self.assertEndsWith0WhenClosed(program)

    def test_the_link_texts_open_their_addresses_in_the_default_browser(self):
        program = self.start()
        program.click((40, 30))
        self.assertTrue(Site.wait(lambda: len(self.desktop.opened()) == 1))
        time.sleep(0.6)
        program.click((400, 95))
        self.assertTrue(Site.wait(lambda: len(self.desktop.opened()) == 2))
        self.assertEqual(self.desktop.opened(), [HELP_LINK, START_PAGE])
        self.assertEndsWith0WhenClosed(program)

    def test_a_link_text_with_no_browser_to_open_it_says_so(self):
        # A desktop with no program for web addresses: the system's data folders
        # without their applications, and no default chosen.
        shared = os.path.join(self.desktop.folder, "share")
        os.makedirs(shared)
        for entry in os.listdir("/usr/share"):
            if entry != "applications":
                os.symlink(os.path.join("/usr/share", entry), os.path.join(shared, entry))
        os.remove(os.path.join(self.desktop.folder, "config", "mimeapps.list"))
        shutil.rmtree(os.path.join(self.desktop.folder, "data", "applications"))
        program = self.start(env=dict(self.desktop.env, XDG_DATA_DIRS=shared))
        program.click((40, 30))
        boxes = []
        self.assertTrue(Site.wait(lambda: boxes.extend(w for w in program.visible_windows() if w != program.window) or boxes, 10),
                        "an error box opened")
        box = subprocess.run(["xprop", "-id", boxes[0], "WM_NAME", "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout
        self.assertIn(f'"{os.path.basename(PROGRAM)}"', box, "captioned with the application's title")
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", box)
        xdotool("windowactivate", "--sync", boxes[0], "key", "--clearmodifiers", "Return")
        self.assertTrue(Site.wait(lambda: program.visible_windows() == [program.window], 10), "the box closed")
        self.assertEqual(self.desktop.opened(), [])
        self.assertEndsWith0WhenClosed(program)

    def test_cookies_persist_between_runs_in_private_per_user_folders(self):
        before = set(self.files())
        program = self.start()
        program.set_address(f"{SITE}/set-cookie")
        program.click(BUTTON3)
        if not Site.wait(lambda: self.site.count("/set-cookie") == 1):
            self.fail(f"the site's last requests: {[r[1] for r in self.site.requests()][-5:]}; the active window: "
                      f"{subprocess.run(['xdotool', 'getactivewindow', 'getwindowname'], capture_output=True, text=True).stdout.strip()!r}")
        time.sleep(1.0)
        self.assertEndsWith0WhenClosed(program)

        self.assertEqual(self.cookies_sent_at_start()[0], "visitor=korvane-test", "the second run sends the first run's cookie")

        for folder in self.program_folders():
            self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700, folder)
        # Everything the program and its libraries stored lies in those three
        # folders, the graphics driver's shader cache and the media framework's
        # registry among it.
        self.assertEqual(self.written_outside(before), [])

    def test_a_damaged_cookie_store_is_moved_aside_and_a_new_one_kept(self):
        data = os.path.join(self.desktop.folder, "data", os.path.basename(PROGRAM))
        os.makedirs(data, mode=0o700)
        damaged = os.urandom(64 * 1024)
        with open(os.path.join(data, "cookies.sqlite"), "wb") as store:
            store.write(damaged)
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) >= 1))
        program.set_address(f"{SITE}/set-cookie?name=healed")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/set-cookie?name=healed") == 1))
        time.sleep(1.0)
        self.assertEndsWith0WhenClosed(program)
        lines = program.error_text().splitlines()
        self.assertEqual([line for line in lines if "cookies" in line or "database" in line],
                         [line for line in lines if "the stored cookies were damaged; they are kept as " in line],
                         "one line says what was done, and SQLite's warnings are gone")
        own = program.own_lines()
        self.assertEqual(len(own), 1, lines)
        aside = [name for name in os.listdir(data) if name.startswith("cookies.sqlite.damaged-")]
        self.assertEqual(len(aside), 1, os.listdir(data))
        self.assertIn(aside[0], own[0])
        with open(os.path.join(data, aside[0]), "rb") as kept:
            self.assertEqual(kept.read(), damaged, "the damaged file is kept as it was")

        cookies, program = self.cookies_sent_at_start()
        self.assertEqual(cookies, "healed=korvane-test", "the new store keeps the cookie between runs")
        self.assertEqual(program.own_lines(), [], "a sound store is left alone")
        self.assertNotIn("database", program.error_text())

    def cookies_sent_at_start(self):
        """Runs the program until its start page has been requested, closes it,
        and returns the Cookie header of that request, and the program."""
        count = self.site.count(START_TARGET)
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == count + 1))
        start = [r for r in self.site.requests() if r[1] == START_TARGET][-1]
        self.assertEndsWith0WhenClosed(program)
        return start[4], program

    def test_without_a_gpu_the_engine_paints_without_its_dma_buf_renderer(self):
        if any(name.startswith("renderD") for name in (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else [])):
            self.skip("this machine has a GPU, so the engine's default renderer stays; run the suite on one without")
        name = os.path.basename(PROGRAM)
        # The program turns the renderer off for itself and the engine's
        # processes; a value the user set stays.
        for users, expected in ((None, "1"), ("0", "0")):
            with self.subTest(users=users):
                env = dict(self.desktop.env)
                env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
                if users is not None:
                    env["WEBKIT_DISABLE_DMABUF_RENDERER"] = users
                count = self.site.count(START_TARGET)
                program = self.start(env=env)
                self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == count + 1))
                pages = program.web_processes()
                self.assertEqual(len(pages), 1)
                with open(f"/proc/{pages.pop()}/environ", "rb") as environ:
                    values = dict(item.split(b"=", 1) for item in environ.read().split(b"\0") if b"=" in item)
                self.assertEqual(values.get(b"WEBKIT_DISABLE_DMABUF_RENDERER"), expected.encode())
                self.assertEndsWith0WhenClosed(program)
                if users is None:  # with the renderer off nothing builds GL shaders
                    self.assertFalse(os.path.exists(os.path.join(self.desktop.folder, "cache", name, "mesa")))

    def test_every_page_process_runs_in_the_engines_sandbox(self):
        # Each web content process has a mount namespace of its own, in which
        # the user's files are not there, a system-call filter and no new
        # privileges; a page of another site gets a process of its own.
        planted = os.path.join(self.desktop.env["HOME"], "planted-secret")
        with open(planted, "w") as secret:
            secret.write("korvane")
        before = self.site.count(START_TARGET)
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1), "the start page requested")
        own_mounts = os.readlink("/proc/self/ns/mnt")
        for site in (SITE, f"http://localhost:{PORT}"):
            name = f"sandboxed-{len(self.site.requests())}"
            program.set_address(f"{site}/alive/{name}")
            program.click(BUTTON3)
            self.assertTrue(Site.wait(lambda: self.site.still(name) >= 2), f"{site}/alive/{name} shown")
            pages = program.web_processes()
            self.assertTrue(pages)
            for pid in pages:
                with self.subTest(site=site, pid=pid):
                    with open(f"/proc/{pid}/status") as status:
                        fields = dict(line.split(":\t", 1) for line in status.read().splitlines() if ":\t" in line)
                    self.assertEqual(fields["Seccomp"].strip(), "2", "a system-call filter")
                    self.assertEqual(fields["NoNewPrivs"].strip(), "1")
                    self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), own_mounts, "a mount namespace of its own")
                    self.assertFalse(os.path.exists(f"/proc/{pid}/root{planted}"), "the user's file is out of its sight")
            self.assertTrue(os.path.exists(f"/proc/{program.process.pid}/root{planted}"))
        self.assertEndsWith0WhenClosed(program)

    def test_no_page_process_sees_what_sites_left(self):
        # Of the program's folders, the engine gives each page process its cache
        # folder (for the libraries it runs there) and the media keys' folder,
        # and nothing else: what sites leave (the HTTP cache, HSTS, cookies,
        # storage) lies out of their sight. The engine uses what it kept the
        # next time.
        data, cache, sites = self.program_folders()
        page = f"cached-{len(self.site.requests())}"

        def kept(folder):
            """Whether the engine has kept the page's script in `folder`."""
            for root, _, files in os.walk(folder):
                for file in files:
                    with open(os.path.join(root, file), "rb") as record:
                        if b"kept by the engine" in record.read():
                            return True
            return False

        def show_page(times):
            program = self.start()
            program.set_address(f"{SITE}/cached-page/{page}")
            program.click(BUTTON3)
            self.assertTrue(Site.wait(lambda: self.site.count(f"/ran/{page}") == times), "the page's script ran")
            return program

        program = show_page(1)
        self.assertTrue(Site.wait(lambda: kept(sites)), "the engine keeps the script in the sites' cache folder")
        self.assertFalse(kept(cache))
        pages = program.web_processes()
        self.assertTrue(pages)
        for pid in pages:
            with self.subTest(pid=pid):
                with open(f"/proc/{pid}/mountinfo") as mounts:
                    points = {line.split()[4] for line in mounts}
                ours = {p for p in points if self.of_program_folders(p, or_holds_one=False)}
                self.assertEqual(ours, {cache, os.path.join(data, "mediakeys", "v1")})
                for path in (sites, os.path.join(data, "cookies.sqlite"), os.path.join(data, "storage")):
                    self.assertFalse(os.path.exists(f"/proc/{pid}/root{path}"), path)
        self.assertEndsWith0WhenClosed(program)

        program = show_page(2)
        self.assertEqual(self.site.count(f"/cached/{page}.js"), 1, "the script came from the sites' cache")
        self.assertFalse(kept(cache))
        self.assertEndsWith0WhenClosed(program)

    def test_another_site_is_served_by_a_new_process_and_the_first_one_goes(self):
        # A page of 127.0.0.1, then one of localhost, each requesting
        # /still/NAME?N while it is shown. 127.0.0.1's process goes with its
        # memory (left to the engine's defaults, it would be kept for minutes in
        # case the user came back), and the localhost page runs on in another.
        program = self.start()
        program.set_address(f"{SITE}/alive/first-site")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.still("first-site") >= 2), "the first site's page shown")
        first = set()

        def only_the_pages():
            first.clear()
            first.update(program.web_processes())
            return len(first) == 1
        self.assertTrue(Site.wait(only_the_pages, 10), f"web processes besides the page's: {first}")

        program.set_address(f"http://localhost:{PORT}/alive/second-site")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.still("second-site") >= 2), "the second site's page shown")
        self.assertTrue(Site.wait(lambda: not program.web_processes() & first, 10),
                        f"the first site's process {first} is still there")
        so_far = self.site.still("second-site")
        self.assertTrue(Site.wait(lambda: self.site.still("second-site") >= so_far + 2), "the second site's page runs on")
        self.assertTrue(program.web_processes())
        self.assertEndsWith0WhenClosed(program)

    def test_where_the_sandbox_cannot_start_no_page_is_shown(self):
        # bubblewrap fails, as where the kernel allows no user namespaces: the
        # program keeps running, requests nothing, says why in one line and
        # ends with 0. The engine's own switch, the user's choice, still runs
        # pages without the sandbox.
        if os.geteuid() != 0:
            self.skip("covering /usr/bin/bwrap needs a mount namespace, which needs root; run ./test.sh as root")
        failing = [os.path.join(HERE, "support", "failing-bwrap")]
        requests = len(self.site.requests())
        program = self.start(wrapper=failing)
        said = lambda: "sandbox cannot start" in program.error_text()
        self.assertTrue(Site.wait(said), program.error_output())
        program.set_address(f"{SITE}/without-sandbox")
        program.click(BUTTON3)
        time.sleep(1.0)  # with no engine, there is nothing to wait for
        self.assertEqual(self.site.count("/without-sandbox"), 0)
        self.assertEqual(self.site.requests()[requests:], [], "no page was requested")
        self.assertEqual(program.visible_windows(), [program.window], "no box: the notice is in the pane")
        self.assertEndsWith0WhenClosed(program)
        self.assertEqual(program.own_lines(),
                         [f"{os.path.basename(PROGRAM)}: the web engine's sandbox cannot start, so no page is shown: "
                          "bwrap: No permissions to create new namespace (the tests' failing stand-in)"])

        before = self.site.count(START_TARGET)
        program = self.start(wrapper=failing, env=dict(self.desktop.env, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS="1"))
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1), program.error_output())
        self.assertNotIn("sandbox", program.error_text())
        self.assertEndsWith0WhenClosed(program)

    def test_a_folder_of_the_programs_that_cannot_be_used_shows_no_page_and_ends_nothing(self):
        # A file where one of the program's folders goes, which the engine would
        # end the program for: the window stays, nothing is requested, one line
        # says which folder and why, and closing the window ends with 0.
        name = os.path.basename(PROGRAM)
        data_file = os.path.join(self.desktop.folder, "data-is-a-file")
        sites = os.path.join(self.desktop.folder, "cache", name + "-sites")
        for case, file, env, folder in [
                ("the data folder's base is a file", data_file, {"XDG_DATA_HOME": data_file}, os.path.join(data_file, name)),
                ("the sites' cache folder is a file", sites, {}, sites)]:
            with self.subTest(case):
                os.makedirs(os.path.dirname(file), exist_ok=True)
                open(file, "w").close()
                self.addCleanup(os.remove, file)
                requests = len(self.site.requests())
                program = self.start(env=dict(self.desktop.env, **env))
                self.assertTrue(Site.wait(lambda: "cannot be used" in program.error_text()), program.error_output())
                time.sleep(1.0)  # with no engine, there is nothing to wait for
                self.assertEqual(self.site.requests()[requests:], [], "no page was requested")
                self.assertEqual(program.visible_windows(), [program.window], "no box: the notice is in the pane")
                self.assertEndsWith0WhenClosed(program)
                self.assertEqual(program.own_lines(),
                                 [f"{name}: a folder of the program's cannot be used, so no page is shown: "
                                  f"{folder}: Not a directory"])

    def test_a_page_process_that_cannot_start_is_tried_again_only_for_the_users_next_address(self):
        # With no EGL driver to be found, the engine's page processes end as
        # they start. The start page and then its notice each start one; the
        # program then waits, idle, and each click on 进入 tries once more.
        env = dict(self.desktop.env, __EGL_VENDOR_LIBRARY_FILENAMES=os.path.join(self.desktop.folder, "none.json"))
        program = self.start(env=env)
        ended = lambda: program.error_text().count("page process ended as it started")
        # Its own and its children's user and system time, the ended children's among it.
        used_ticks = lambda: sum(sum(map(int, stat_fields(pid)[11:15]))
                                 for pid in [program.process.pid, *descendants(program.process.pid)])

        for clicks in (0, 1, 2):
            with self.subTest(clicks=clicks):
                if clicks:
                    program.set_address(f"{SITE}/after-crash-{clicks}")
                    program.click(BUTTON3)
                self.assertTrue(Site.wait(lambda: ended() == clicks + 1), program.error_output())
                before = used_ticks()
                time.sleep(3)
                self.assertEqual(ended(), clicks + 1, "no page process started on its own")
                self.assertLess((used_ticks() - before) / os.sysconf("SC_CLK_TCK"), 0.3, "CPU seconds over 3 s")
        self.assertEqual(self.site.count("/after-crash-1") + self.site.count("/after-crash-2"), 0)
        self.assertEndsWith0WhenClosed(program)

    def test_a_window_closed_as_its_page_leaves_fullscreen_ends_with_0(self):
        # The user's address leaves a page's element fullscreen; the engine then
        # waits for the next page's first frame, which a window closed at once
        # never shows. The element fills the pane, and the window stays as it was.
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) >= 1))
        geometry = program.geometry()
        program.set_address(f"{SITE}/honest/fullscreen")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/fullscreen/refused") >= 1), "refused without a click")
        program.click(PAGE_TARGET)
        self.assertTrue(Site.wait(lambda: any(r[1].startswith("/fullscreen/in?") for r in self.site.requests())),
                        "fullscreen on the click")
        self.assertEqual(program.geometry(), geometry, "place, size, frame and state unchanged")
        program.set_address(f"{SITE}/after-fullscreen")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/after-fullscreen") >= 1))
        self.assertEndsWith0WhenClosed(program)

    def test_hostile_pages_stay_inside_the_pane(self):
        # Each row: the page, whether the user clicks it once, the addresses the
        # desktop's browser gets, and a POST the site must receive as the page
        # sent it. The two files the user's clicks ask for are saved. After each, a click on 进入 loads a new address within two
        # seconds, and the window keeps its place, size, frame and state.
        post = "secret=korvane-post"
        rows = [
            ("iframes", False, [], None),                # 50 attachments in frames
            ("locations", False, [], None),              # 20 attachments by script
            ("popups", True, [f"{SITE}/opened?popup=0"], None),  # 100 window.open on one click
            ("later-popup", True, [], None),             # window.open 3 s after the click
            ("long-popup", True, [], None),              # window.open of 3 MiB: said in a bar, no box
            ("download-link", True, [], None),           # saved as report.html
            ("print", False, [], None),                  # print() at once and every 0.2 s
            ("alerts", False, [], None),                 # 300 alerts
            ("endless-alerts", False, [], None),
            ("busy", False, [], None),                   # while (true) {}
            ("leave-prompt", True, [], None),
            ("fullscreen", True, [], None),
            ("pointer-lock", True, [], None),
            ("window", True, [], None),                  # moveTo, resizeTo, close
            ("post-new-window", True, [], ("/posted", post)),
            ("post-download", True, [], ("/download?posted", post)),  # saved as report (1).html
            ("file-chooser", True, [], None),
            ("media", False, [], None),
            ("auth", False, [], None),                   # the page itself asks for a password
            ("auth-frames", False, [], None),            # a frame asking for one every 0.5 s
            ("option-menu", True, [], None),             # a <select> the page opens every 50 ms
            ("spaced-alerts", False, [], None),          # an alert every 3.1 s
            ("gzip-bomb", False, [], None),              # a frame's answer that unpacks to 4 GiB
            ("storage", False, [], None),                # 1.5 GiB into IndexedDB and the Cache API
            ("cookies", False, [], None),                # 1,000 cookies of 4,000 characters
        ]
        # The pages whose attack comes to an end, which they tell the site.
        ending = {"iframes", "locations", "popups", "later-popup", "long-popup", "gzip-bomb", "storage", "cookies"}
        work = os.path.join(self.desktop.folder, "work")
        os.makedirs(work)
        before = set(self.files())
        program = self.start(cwd=work)
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) >= 1))
        time.sleep(1.0)
        geometry = program.geometry()
        for number, (page, click, opened, posted) in enumerate(rows):
            with self.subTest(page=page):
                launched = len(self.desktop.opened())
                target = f"/hostile/{page}"
                program.set_address(SITE + target)
                program.click(BUTTON3)
                if page != "auth":  # a password asked for, with no page
                    self.assertTrue(Site.wait(lambda: self.site.count(f"/ready/{page}") >= 1), "the page's script runs")
                if click:
                    program.click(PAGE_TARGET)
                if page in ending:
                    # The memory watch may end a bomb's page process before the page can say so.
                    # Its page process grows only as fast as the machine lets it: on a busy one
                    # (CI builds beside the suite) that took more than 20 s, so it gets a minute.
                    ended = lambda: page == "gzip-bomb" and "ended the engine's web content process" in program.error_text()
                    self.assertTrue(Site.wait(lambda: self.site.count(f"/done/{page}") >= 1 or ended(),
                                              60 if page == "gzip-bomb" else 20),
                                    "the attack made; standard error ends:\n" + program.error_output())
                if opened or posted:
                    self.assertTrue(Site.wait(lambda: len(self.desktop.opened()) >= launched + len(opened), 5))
                    self.assertTrue(Site.wait(lambda: not posted or self.site.count(posted[0]) >= 1, 5))
                if page == "file-chooser":
                    self.assertTrue(Site.wait(lambda: "选择文件" in program.window_names(), 5),
                                    "the page's file chooser is open")

                # The user's next address; once the site has it, whatever the
                # page did before has reached the program too.
                after = f"/after/{number}"
                program.set_address(SITE + after)
                clicked = time.monotonic()
                program.click(BUTTON3)
                self.assertTrue(Site.wait(lambda: self.site.count(after) == 1, 5), f"{after} requested")
                self.assertLess(self.site.times(after)[0] - clicked, 2.0, "进入 wins within two seconds")
                self.assertEqual(self.desktop.opened()[launched:], opened, "handed to the desktop")
                if posted:
                    sent = [r[5] for r in self.site.requests() if r[0] == "POST" and r[1] == posted[0]]
                    self.assertEqual(sent, [posted[1]], "the form's data reached the site once, from the pane")
                self.assertTrue(Site.wait(lambda: program.visible_windows() == [program.window], 5),
                                "no other window is left open")
                self.assertEqual(program.geometry(), geometry, "place, size, frame and state unchanged")
                self.assertEqual(len(self.desktop.opened()), launched + len(opened))

        # Closing the window ends the program whatever its page is doing:
        # printing without end, or with its option menu open.
        program.set_address(SITE + "/hostile/print")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/ready/print") >= 1))
        self.assertEndsWith0WhenClosed(program)
        program = self.start(cwd=work)
        ready = self.site.count("/ready/option-menu")
        program.set_address(SITE + "/hostile/option-menu")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/ready/option-menu") > ready))
        pressed = self.site.count("/pressed/option-menu")
        program.click(PAGE_TARGET)
        self.assertTrue(Site.wait(lambda: self.site.count("/pressed/option-menu") > pressed))
        self.assertEndsWith0WhenClosed(program)

        # Nothing was written outside the program's two folders but the files
        # the user's clicks asked for, in the download folder, and what GTK's
        # file chooser makes for every program that opens one: its empty list of
        # recent files (the program keeps none) and its empty settings folder.
        self.assertEqual(self.written_outside(before), ["Downloads", "Downloads/report (1).html", "Downloads/report.html",
                                   "config/gtk-3.0", "data/recently-used.xbel"])
        self.assertEqual(os.listdir(os.path.join(self.desktop.folder, "config", "gtk-3.0")), [])
        with open(os.path.join(self.desktop.folder, "data", "recently-used.xbel"), encoding="utf-8") as recent:
            self.assertNotIn("<bookmark ", recent.read(), "no file is listed as recently used")

    def test_what_a_killed_run_left_half_written_is_removed_at_the_next_start(self):
        # A file on its way when the program is killed leaves the empty file
        # under its name and the engine's NAME.wkdownload beside it; the next
        # start removes both, and says so in one line. The same pair that
        # another program is writing stays, and so does a file that came. A
        # program closed while a file comes leaves nothing.
        downloads = os.path.join(self.desktop.folder, "Downloads")
        stalled = os.path.join(downloads, "stalled.bin")
        program = self.start()
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) >= 1))
        program.set_address(SITE + "/stalled-download")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: os.path.exists(stalled) and os.path.exists(stalled + ".wkdownload")
                                  and os.path.getsize(stalled + ".wkdownload") > 0), "on its way")
        others = [os.path.join(downloads, name) for name in ("other.bin", "other.bin.wkdownload", "came.bin")]
        for other, content in zip(others, ("", "another program's", "came")):
            with open(other, "w", encoding="utf-8") as file:
                file.write(content)
        program.kill()
        self.assertTrue(os.path.exists(stalled) and os.path.exists(stalled + ".wkdownload"), "left behind")

        program = self.start()
        self.assertTrue(Site.wait(lambda: not os.path.exists(stalled) and not os.path.exists(stalled + ".wkdownload")),
                        os.listdir(downloads))
        self.assertTrue(Site.wait(lambda: program.own_lines()), program.error_output())
        self.assertEqual(program.own_lines(),
                         [f"{os.path.basename(PROGRAM)}: removed 2 half-written files that an earlier run left in {downloads}"])
        self.assertEqual(sorted(os.listdir(downloads)), sorted(map(os.path.basename, others)))

        # Closed, rather than killed, while a file comes: nothing is left at all.
        program.set_address(SITE + "/stalled-download")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: os.path.exists(stalled + ".wkdownload")
                                  and os.path.getsize(stalled + ".wkdownload") > 0), "on its way")
        self.assertEndsWith0WhenClosed(program)
        self.assertEqual(sorted(os.listdir(downloads)), sorted(map(os.path.basename, others)))
        self.assertEqual(os.listdir(os.path.join(self.program_folders()[0], "downloads")), [], "no journal left")

    def program_folders(self):
        """The program's data folder, its cache folder and the cache folder of what sites leave."""
        cache = os.path.join(self.desktop.folder, "cache", os.path.basename(PROGRAM))
        return os.path.join(self.desktop.folder, "data", os.path.basename(PROGRAM)), cache, cache + "-sites"

    def of_program_folders(self, path, or_holds_one=True):
        """Whether `path` is one of the program's folders, lies in one or holds one."""
        return any(path == f or path.startswith(f + os.sep) or (or_holds_one and f.startswith(path + os.sep))
                   for f in self.program_folders())

    def test_a_screen_reader_reads_the_window_and_its_page_and_nothing_warns(self):
        # With the desktop's accessibility bus (at-spi2-core, which the
        # session's D-Bus starts on demand) and the toolkit's bridge to it, a
        # screen reader finds the window's controls by name and the page's
        # text, which the engine's sandboxed page process hands on; neither the
        # toolkit nor the engine says anything about the bus.
        env = {name: value for name, value in self.desktop.env.items() if name != "NO_AT_BRIDGE"}
        program = self.start(env=env)
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) >= 1))
        read = []

        def reads_the_page():
            reader = subprocess.run([os.path.join(HERE, "support", "screen-reader"), str(program.process.pid)],
                                    capture_output=True, text=True, timeout=30)
            if reader.returncode == 2:
                self.fail(reader.stderr)
            read[:] = [line.split("\t") for line in reader.stdout.splitlines()]
            return ["heading", "Test page", "Test page"] in read

        self.assertTrue(Site.wait(reads_the_page, 20), f"what the screen reader found: {read}")
        for control in (["frame", CAPTION, ""], ["push button", "进入", ""], ["check box", "随机更换", ""],
                        ["link", "在网络中需要高手帮助？  点击查看", "在网络中需要高手帮助？  点击查看"]):
            self.assertIn(control, read)
        self.assertEqual([line for line in program.error_text().splitlines()
                          if "a11y" in line or "AT-SPI" in line or "accessibility" in line], [])
        self.assertEndsWith0WhenClosed(program)

    def test_without_an_accessibility_bus_the_window_works_as_before(self):
        # A session whose D-Bus offers no accessibility bus (no at-spi2-core
        # there): the toolkit's bridge finds none, and the window, its page
        # and 进入 work as ever, with nothing of the program's own said. (The
        # engine's page process then says once that it cannot reach the bus.)
        config = os.path.join(self.desktop.folder, "bus.conf")
        with open(config, "w", encoding="utf-8") as written:
            written.write('<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>'
                          '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                          '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>')
        bus = subprocess.run(["dbus-daemon", f"--config-file={config}", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, check=True).stdout.split()
        self.addCleanup(os.kill, int(bus[1]), signal.SIGTERM)
        # Where an accessibility bus runs for the display, it names itself on
        # the root window, where the bridge looks first: not here.
        subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], check=True, capture_output=True)
        env = {name: value for name, value in self.desktop.env.items() if name != "NO_AT_BRIDGE"}
        program = self.start(env=dict(env, DBUS_SESSION_BUS_ADDRESS=bus[0]))
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) >= 1))
        self.assertTrue(self.barrier(program, "without-accessibility-bus"), program.error_output())
        reader = subprocess.run([os.path.join(HERE, "support", "screen-reader"), str(program.process.pid)],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(reader.returncode, 1, "on no bus a screen reader reads: " + reader.stdout + reader.stderr)
        self.assertEqual(program.own_lines(), [])
        self.assertEndsWith0WhenClosed(program)

    def test_closing_the_window_ends_the_program_while_a_page_prints(self):
        # The user's click on a page's print button opens the desktop's print
        # dialog, which the engine runs until it is answered; closing the
        # window still ends the program at once.
        program = self.start()
        ready = self.site.count("/ready/print-button")
        program.set_address(SITE + "/honest/print-button")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/ready/print-button") > ready))
        windows = len(program.visible_windows())
        program.click(PAGE_TARGET)
        self.assertTrue(Site.wait(lambda: len(program.visible_windows()) > windows, 10),
                        "the print dialog is open: " + repr(program.window_names()))
        self.assertEndsWith0WhenClosed(program)

    def files(self):
        for root, folders, files in os.walk(self.desktop.folder):
            for entry in folders + files:
                yield os.path.join(root, entry)

    def written_outside(self, before):
        """What has come into the desktop's folders since `before`, outside the
        program's own, relative to them, and sorted. Left out: fontconfig's
        cache of the user's, which every program that draws text writes where
        the system's cache is older than a font folder (as it is on a system
        just installed)."""
        toolkit = os.path.join(self.desktop.folder, "cache", "fontconfig")
        return sorted(os.path.relpath(f, self.desktop.folder) for f in set(self.files()) - before
                      if not self.of_program_folders(f) and f != toolkit and not f.startswith(toolkit + os.sep))

    def test_the_frame_offers_move_minimise_and_close_only(self):
        program = self.start()
        hints = subprocess.run(["xprop", "-id", program.window, "WM_NORMAL_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                "WM_CLASS", "_NET_WM_ICON"], capture_output=True, text=True, check=True).stdout
        self.assertIn('WM_CLASS(STRING) = "' + os.path.basename(PROGRAM) + '", "Korvane-testsite"', hints)
        self.assertIn("_NET_WM_ICON(CARDINAL) = \tIcon (", hints, "the window shows the application icon")
        self.assertIn("program specified minimum size: 1208 by 650", hints)
        self.assertIn("program specified maximum size: 1208 by 650", hints)
        allowed = hints.split("_NET_WM_ALLOWED_ACTIONS(ATOM) =")[1]
        for action in ["_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"]:
            self.assertIn(action, allowed)
        for action in ["_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"]:
            self.assertNotIn(action, allowed)

        # Asked to maximise or resize, the window keeps its size.
        subprocess.run(["wmctrl", "-i", "-r", program.window, "-b", "add,maximized_vert,maximized_horz"], check=True)
        subprocess.run(["wmctrl", "-i", "-r", program.window, "-e", "0,-1,-1,1500,800"], check=True)
        time.sleep(0.5)
        size = xdotool("getwindowgeometry", program.window).split("Geometry:")[1].split()[0]
        self.assertEqual(size, "1208x650")
        self.assertEndsWith0WhenClosed(program)

    def test_the_engines_libraries_bind_among_themselves_unless_one_is_preloaded(self):
        # They look their symbols up among themselves first, which halves the
        # time it takes to map them; where a library is preloaded into the
        # program, its definitions must hold for the engine too, and the
        # engine works as well.
        if sanitized():
            self.skip("the address sanitizer's run-time refuses to bind a library that way")
        for preload, order in [("", "among themselves first"), ("libm.so.6", "in the program's order")]:
            with self.subTest(preload=preload):
                started = self.site.count(START_TARGET)
                program = self.start(env=dict(self.desktop.env, LD_PRELOAD=preload, G_MESSAGES_DEBUG="korvane"))
                self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) > started), "start page requested")
                self.assertEndsWith0WhenClosed(program)
                # GLib writes debug messages to standard output.
                self.assertIn(f"the engine's libraries look their symbols up {order}", program.process.stdout.read())

    def test_closed_while_its_engine_is_still_loading_it_ends_with_0(self):
        # The engine comes up after the window is shown; closed at once, the
        # program must end cleanly with the pane still waiting for it.
        program = self.start()
        self.assertEndsWith0WhenClosed(program)

    def test_without_its_engine_the_error_box_shows_alone_and_the_status_is_0(self):
        # The module missing is found before the window is shown; a module that
        # is there but cannot be loaded only once the window is up, which then
        # goes before the box appears.
        name = os.path.basename(PROGRAM)
        for broken, found_before_show in [(None, True), (b"not a library\n", False)]:
            with self.subTest(module=broken):
                folder = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, folder)
                os.makedirs(os.path.join(folder, "bin"))
                program = shutil.copy(PROGRAM, os.path.join(folder, "bin"))
                if broken:
                    os.makedirs(os.path.join(folder, "lib", "korvane"))
                    with open(os.path.join(folder, "lib", "korvane", "libkorvane-webengine.so"), "wb") as module:
                        module.write(broken)
                process = subprocess.Popen([program], env=self.desktop.env, start_new_session=True,
                                           stderr=subprocess.DEVNULL)
                self.addCleanup(lambda: process.poll() is None and os.killpg(process.pid, signal.SIGKILL))
                seen, box = set(), []

                def box_shown():
                    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "--name", "."],
                                             capture_output=True, text=True).stdout.split()
                    names = {xdotool("getwindowname", w).strip(): w for w in windows}
                    seen.update(names)
                    if name in names:
                        box.append(names[name])
                        self.assertEqual(list(names), [name], "the box is the only window on screen")
                        return True
                    return False

                self.assertTrue(Site.wait(box_shown, 30), "the error box appeared")
                if found_before_show:
                    self.assertNotIn(CAPTION, seen, "the main window was never shown")
                xdotool("windowactivate", "--sync", box[0], "key", "--clearmodifiers", "Return")
                self.assertEqual(process.wait(20), 0)

    def test_the_status_is_0_when_the_display_takes_the_window_away(self):
        # On a display of its own with no window manager, whose requests reach
        # the window directly: the window destroyed by another client, and the
        # program's connection to the display broken.
        for how in ("windowclose", "windowkill"):
            with self.subTest(how=how):
                server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                self.addCleanup(server.stdout.close)
                self.addCleanup(server.wait)
                self.addCleanup(server.terminate)
                display = ":" + server.stdout.readline().strip()
                self.use_display(display)
                before = self.site.count(START_TARGET)
                program = self.start(env=dict(self.desktop.env, DISPLAY=display))
                self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1))
                time.sleep(1.5)
                xdotool(how, program.window)
                status = program.process.wait(20)
                self.assertEqual(status, 0, f"standard error ends:\n{program.error_output()}")

    def test_a_page_process_that_cannot_reach_the_desktop_ends_nothing(self):
        # What a page's process needs of the desktop, which its sandbox binds
        # for it: the display's socket file and the user's runtime folder.
        # Without either, the engine would end the whole program as the process
        # started. The pane shows no page instead and says why in one line;
        # 进入 asks again; closing the window ends the program with status 0.
        # On a display reachable only through its abstract socket (which the
        # sandbox's network namespace does not share) no page is shown from the start.
        for how in ("abstract socket only", "socket file removed", "runtime folder removed"):
            with self.subTest(how=how):
                listen = ["-nolisten", "unix"] if how == "abstract socket only" else []
                server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                           *listen], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                self.addCleanup(server.stdout.close)
                self.addCleanup(server.wait)
                self.addCleanup(server.terminate)
                number = server.stdout.readline().strip()
                self.use_display(":" + number)
                # A window manager, which closes the window as the user asks.
                wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(wm.wait)
                self.addCleanup(wm.terminate)
                self.assertTrue(Site.wait(lambda: "window id" in subprocess.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout))
                socket_file = f"/tmp/.X11-unix/X{number}"
                runtime = tempfile.mkdtemp(prefix="korvane-runtime-")
                self.addCleanup(shutil.rmtree, runtime, True)
                before = self.site.count(START_TARGET)
                program = self.start(env=dict(self.desktop.env, DISPLAY=":" + number, XDG_RUNTIME_DIR=runtime))
                head = f"{os.path.basename(PROGRAM)}: a page's process cannot start, so no page is shown: "
                gone = f"the display's socket file {socket_file} has gone, through which page processes reach the display"
                if how == "abstract socket only":
                    self.assertTrue(Site.wait(lambda: program.own_lines()), program.error_output())
                    self.assertEqual(program.own_lines(), [head + gone])
                    self.assertEqual(self.site.count(START_TARGET), before, "no page")
                else:
                    self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1), "the start page")
                    if how == "socket file removed":
                        os.unlink(socket_file)
                    else:
                        shutil.rmtree(runtime)
                    cause = gone if how == "socket file removed" else f"the runtime folder {runtime} (XDG_RUNTIME_DIR) has gone"
                    for tries in (1, 2):  # 进入 asks again
                        program.set_address(f"http://localhost:{PORT}/another-site")
                        program.click(BUTTON3)
                        self.assertTrue(Site.wait(lambda: len(program.own_lines()) == tries), program.error_output())
                    self.assertEqual(program.own_lines(), [head + cause] * 2)
                    self.assertEqual(self.site.count("/another-site"), 0, "no page")
                self.assertEndsWith0WhenClosed(program)

    def test_a_page_process_killed_as_it_starts_ends_nothing(self):
        # Each new page process killed as it appears, before the engine has its
        # id, where the engine would end the whole program: the pane shows no
        # page and says why, one line goes to standard error, each 进入 tries
        # again, and once processes live again the next address loads. A file
        # on its way meanwhile stays on its way, and closing the window, which
        # ends the program with 0, leaves nothing of it. Both ways the engine's
        # libraries may look their symbols up: among themselves first, and in
        # the program's order (with a library preloaded). Under the address
        # sanitizer they always look them up in the program's order, and no
        # library may be preloaded before its run-time.
        downloads = os.path.join(self.desktop.folder, "Downloads")
        stalled = os.path.join(downloads, "stalled.bin")
        line = (f"{os.path.basename(PROGRAM)}: a page's process cannot start, so no page is shown: a new page process "
                "ended as it started (the engine: readPIDFromPeer: Unexpected short read from PID socket)")
        late = f"{os.path.basename(PROGRAM)}: the web engine's page process ended as it started"
        for preload in ("",) if sanitized() else ("", "libm.so.6"):
            with self.subTest(preload=preload):
                started = self.site.count(START_TARGET)
                program = self.start(env=dict(self.desktop.env, LD_PRELOAD=preload))
                self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) > started), "the start page")
                program.set_address(SITE + "/stalled-download")
                program.click(BUTTON3)
                self.assertTrue(Site.wait(lambda: os.path.exists(stalled + ".wkdownload")
                                          and os.path.getsize(stalled + ".wkdownload") > 0), "a file on its way")

                # The page's process alone: one the engine started beforehand, to keep
                # ready for the next page, would serve that page unkilled.
                self.assertTrue(Site.wait(lambda: len(program.web_processes()) == 1), program.web_processes())
                killer = ProcessKiller(program.process.pid)
                self.addCleanup(killer.stop)
                # Until two were contained: each try on a site of its own (127.0.0.2
                # and on), which needs a new process whatever came of the try before.
                # On a busy machine the watcher may kill one a moment late, once it has
                # said its id, or not before its page has come: the engine reports that
                # as the crash of any other page process, and the next try goes on.
                self.site.ask("/more-sites?count=6")
                for number in range(2, 8):
                    if program.own_lines().count(line) >= 2:
                        break
                    said, host = len(program.own_lines()), f"127.0.0.{number}:{PORT}"
                    program.set_address(f"http://{host}/killed-as-it-starts")
                    program.click(BUTTON3)
                    # Generous: the sanitizers' build runs beside other suites in CI.
                    self.assertTrue(Site.wait(lambda: len(program.own_lines()) > said or program.process.poll() is not None
                                              or self.site.count("/killed-as-it-starts", host), 60),
                                    (killer.killed, program.error_output()))
                    self.assertIsNone(program.process.poll(), f"the program ended; standard error ends:\n{program.error_output()}")
                self.assertGreaterEqual(program.own_lines().count(line), 2, (killer.killed, program.error_output()))
                # A process the engine starts of its own accord is killed, and said, the same way.
                self.assertLessEqual(set(program.own_lines()), {line, late})
                self.assertEqual(program.visible_windows(), [program.window], "no box: the notice is in the pane")

                killer.stop()
                said = len(program.own_lines())
                for site in (f"http://localhost:{PORT}", SITE):  # a new process for the site left, and for another
                    target = f"/after-the-kills{'-preloaded' if preload else ''}"
                    program.set_address(site + target)
                    program.click(BUTTON3)
                    self.assertTrue(Site.wait(lambda: self.site.count(target, site.split("//")[1]) == 1),
                                    program.error_output())
                self.assertLessEqual(len(program.own_lines()) - said, 1, "at most the last kill's line, said late")
                self.assertTrue(os.path.exists(stalled + ".wkdownload"), "the file still on its way")
                self.assertEndsWith0WhenClosed(program)
                self.assertEqual(os.listdir(downloads), [], "nothing left of the file")

    def test_as_root_no_page_is_shown_unless_the_user_says_so(self):
        # Bubblewrap makes no user namespace for root, so root's page process
        # would keep root's user, files and capabilities: no page is shown to
        # root, and one line says why. KORVANE_PAGES_AS_ROOT=1,
        # the user's choice, shows pages, in processes as this measures them.
        if os.geteuid() != 0:
            self.skip("only root's page processes keep root's user; run ./test.sh as root")
        name = os.path.basename(PROGRAM)
        env = {key: value for key, value in self.desktop.env.items() if key != "KORVANE_PAGES_AS_ROOT"}
        requests = len(self.site.requests())
        program = self.start(env=env)
        self.assertTrue(Site.wait(lambda: program.own_lines()), program.error_output())
        program.set_address(f"{SITE}/as-root")
        program.click(BUTTON3)
        time.sleep(1.0)  # with no view, there is nothing to wait for
        self.assertEqual(self.site.requests()[requests:], [], "no page was requested")
        self.assertEqual(program.web_processes(), set())
        self.assertEqual(program.visible_windows(), [program.window], "no box: the notice is in the pane")
        self.assertEndsWith0WhenClosed(program)
        self.assertEqual(program.own_lines(), [f"{name}: the program runs as root, so no page is shown: a page's process "
                                               "would keep root's files and capabilities "
                                               "(KORVANE_PAGES_AS_ROOT=1 shows pages to root)"])

        before = self.site.count(START_TARGET)
        program = self.start(env=dict(env, KORVANE_PAGES_AS_ROOT="1"))
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1), program.error_output())
        self.assertTrue(Site.wait(lambda: program.web_processes()))

        def status(pid):
            with open(f"/proc/{pid}/status") as lines:
                return dict(line.split(":", 1) for line in lines.read().splitlines())
        roots = status(program.process.pid)["CapEff"]
        for pid in program.web_processes():
            page = status(pid)
            self.assertEqual(page["Uid"].split()[0], "0", "root's user")
            self.assertEqual(page["CapEff"], roots, "root's capabilities, CAP_SYS_ADMIN among them")
            self.assertEqual(page["NoNewPrivs"].strip(), "1")
            self.assertEqual(page["Seccomp"].strip(), "2", "the engine's system-call filter")
        self.assertEqual(program.own_lines(), [])
        self.assertEndsWith0WhenClosed(program)

    def test_on_a_gnome_wayland_session_the_window_is_an_x_window_in_its_place(self):
        # GNOME on Wayland with XWayland: the window opens through X, where the
        # compositor leaves it where the layout places it.
        session = GnomeSession(xwayland=True)
        self.addCleanup(session.stop)
        self.use_display(session.env["DISPLAY"], session.env["XAUTHORITY"])
        self.assertTrue(Site.wait(lambda: subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0, 20))
        before = self.site.count(START_TARGET)
        program = self.start(env=dict(self.desktop.env, **session.env))
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1), "the start page requested")
        (x, y), size, props = program.geometry()
        left, right, top, bottom = map(int, props.split("_NET_FRAME_EXTENTS(CARDINAL) =")[1].split("\n")[0].split(","))
        self.assertEqual(((x - left, y - top), size), ((203, 158), "1208x650"), "the outer corner and the client size")

        program.set_address(f"{SITE}/under-gnome")
        program.click(BUTTON3)
        self.assertTrue(Site.wait(lambda: self.site.count("/under-gnome") == 1), "进入 loads the typed address")
        self.assertEqual(self.site.count(START_TARGET), before + 1)
        self.assertEndsWith0WhenClosed(program)
        self.assertNotIn("CRITICAL", program.error_output())

    def test_on_a_wayland_session_without_x_it_runs_on_wayland(self):
        session = GnomeSession(xwayland=False)
        self.addCleanup(session.stop)
        env = dict(self.desktop.env, **session.env)
        env.pop("DISPLAY", None)
        before = self.site.count(START_TARGET)
        errors = tempfile.TemporaryFile()
        self.addCleanup(errors.close)
        process = subprocess.Popen([PROGRAM], env=env, start_new_session=True, stderr=errors)
        self.addCleanup(lambda: process.poll() is None and os.killpg(process.pid, signal.SIGKILL))
        self.assertTrue(Site.wait(lambda: self.site.count(START_TARGET) == before + 1), "the start page requested")
        time.sleep(1.5)
        self.assertIsNone(process.poll(), "still running")
        self.assertEqual(self.site.count(START_TARGET), before + 1)
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()
        errors.seek(0)
        self.assertNotIn(b"CRITICAL", errors.read())

    def test_the_command_line_is_ignored(self):
        program = self.start("--help", "--display=:0", "--gtk-debug=all", "--class=Other", "http://example.com/")
        self.assertEqual(program.process.poll(), None)
        self.assertEndsWith0WhenClosed(program)
        self.assertEqual(program.process.stdout.read(), "")

    def test_without_a_display_the_error_goes_to_standard_error_and_the_status_is_0(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        renamed = os.path.join(folder, "KOR.Va.Ne")
        shutil.copy(PROGRAM, renamed)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for program, args, title in [
            (PROGRAM, [], os.path.basename(PROGRAM)),
            (renamed, [], "Kor"),
            (PROGRAM, ["--display=" + os.environ["DISPLAY"]], os.path.basename(PROGRAM)),
        ]:
            with self.subTest(program=program, args=args):
                run = subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stderr.strip().splitlines()[-1], f"{title}: Cannot open display.")


if __name__ == "__main__":
    if LISTING:
        print("\n".join(unittest.TestLoader().getTestCaseNames(ProgramTest)))
        sys.exit(0)
    patterns = [arg for pattern in os.environ.get("PROGRAM_TESTS", "").split() for arg in ("-k", pattern)]
    unittest.main(argv=[sys.argv[0], "-v", *patterns, *sys.argv[5:]])
