"""Drives the real Vigilo program the way a person does: on its own X screen,
through the accessibility bus, finding windows, buttons and labels by role
and name.

A Desktop is one private session: Xvfb, a session bus started by dbus-launch
and the accessibility bus of at-spi-bus-launcher. Everything it starts is
ended again when the session closes, each process by its own id. pyatspi
stays bound to the buses of the first session of a process, so a process
has one desktop; cases share it and start a program each.

    with Desktop() as desktop:
        program = desktop.start(prg_dir, "IMPORT_AUTOVIA")
        window = program.find("dialog", "Import vozidiel z portálu AutoVia")
        program.click(program.find("push button", "Zavřít", within=window))
        assert program.wait_exit() == 0
"""

import contextlib
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# Bounds of every wait, so a hanging program or bus fails the test instead of
# holding up the whole run.
STARTUP_SECONDS = 20
FIND_SECONDS = 15
EXIT_SECONDS = 15


class HarnessError(AssertionError):
    """A failure of the program under test or of the session around it."""


def require_tools(*names):
    """Fails with a clear message when a tool the session needs is missing."""
    missing = [n for n in names if not (os.path.isabs(n) and os.access(n, os.X_OK)) and not shutil.which(n)]
    if missing:
        raise HarnessError("missing tools for the whole-program tests: %s "
                           "(scripts/install-deps installs them)" % ", ".join(missing))


def make_installation(build_dir, root, demo=False, today=None, server=None):
    """Creates an installation with vigilo-admin (its tables on the
    PostgreSQL server of the URI when one is given), which links the program
    built beside it into the program directory; returns that directory."""
    args = [os.path.join(build_dir, "vigilo-admin"), "init", root]
    if demo:
        args.append("--demo")
        if today:
            args += ["--today", today]
    if server:
        args += ["--server", server]
    done = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise HarnessError("vigilo-admin init failed (%d): %s" % (done.returncode, done.stderr.strip()))
    return os.path.join(root, "PRG")


def _kill(process, grace=3.0):
    """Ends a process this session started (and its process group, which
    only its own children share), first politely, then for sure."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=grace)


def _faked_clock(day):
    """The environment that makes a program's clock run from 9:00 of the day
    ("2024-12-09"): libfaketime preloaded with the offset from now, as the
    faketime command sets it (which would start the program as its child)."""
    libraries = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not libraries:
        raise HarnessError("libfaketime is missing (Debian package faketime; scripts/install-deps installs it)")
    start = time.mktime(time.strptime(day + " 09:00:00", "%Y-%m-%d %H:%M:%S"))
    return {"LD_PRELOAD": libraries[0], "FAKETIME": "%+d" % int(start - time.time()), "DONT_FAKE_MONOTONIC": "1"}


def _lock_holder(path):
    try:
        with open(path) as lock:
            return int(lock.read().strip())
    except (OSError, ValueError):
        return None


def _process_states():
    """(pid, process group, state) of every process, from /proc."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        yield int(entry), int(fields[2]), fields[0]


# A process that has ended but is not yet reaped (its parent may be an init
# that reaps late) counts as gone.
def _group_alive(pgid):
    return any(group == pgid and state not in "ZX" for _, group, state in _process_states())


def _pid_alive(pid):
    return any(p == pid and state not in "ZX" for p, _, state in _process_states())


_desktop_opened = False


class Desktop:
    """A private X screen with a session bus and an accessibility bus."""

    def __init__(self, width=1280, height=900):
        self.size = (width, height)
        self.env = None
        self._runtime = None
        self._xvfb = None
        self._bus_pid = None
        self._launcher = None
        self._groups = []
        self._programs = []
        self._atspi = None

    # -- session ---------------------------------------------------------------

    def __enter__(self):
        global _desktop_opened
        if _desktop_opened:
            raise HarnessError("one desktop per process: pyatspi stays bound to the first one's buses")
        _desktop_opened = True
        require_tools("Xvfb", "dbus-launch", "dbus-send", AT_SPI_BUS_LAUNCHER)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self._runtime = tempfile.mkdtemp(prefix="vigilo-desktop-")
        os.chmod(self._runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                            "QT_QPA_PLATFORM", "XAUTHORITY")}
        env["XDG_RUNTIME_DIR"] = self._runtime
        env["HOME"] = self._runtime
        self.env = env

        env["DISPLAY"] = ":%d" % self._start_xvfb(env)

        launched = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True, env=env,
                                  timeout=STARTUP_SECONDS)
        if launched.returncode != 0:
            raise HarnessError("dbus-launch failed: " + launched.stderr.strip())
        address = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", launched.stdout)
        pid = re.search(r"DBUS_SESSION_BUS_PID=(\d+)", launched.stdout)
        if not address or not pid:
            raise HarnessError("dbus-launch gave no bus: " + launched.stdout)
        self._bus_pid = int(pid.group(1))
        env["DBUS_SESSION_BUS_ADDRESS"] = address.group(1)

        self._launcher = subprocess.Popen([AT_SPI_BUS_LAUNCHER, "--launch-immediately"], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          start_new_session=True)
        self._groups.append(self._launcher.pid)
        self._wait_for_accessibility_bus()

        # pyatspi reaches the buses named in this process's environment when
        # it is first imported, so it is imported only now.
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        try:
            import pyatspi
        except ImportError as error:
            raise HarnessError("pyatspi is missing (Debian package python3-pyatspi; run the tests with "
                               "/usr/bin/python3): %s" % error)
        self._atspi = pyatspi

    def _start_xvfb(self, env):
        """Starts Xvfb on a free display and returns its number. The server's
        own lock file claims the display, so parallel sessions (and xvfb-run
        -a) never share one; a display taken meanwhile makes it try the next."""
        first = 100 + os.getpid() % 400
        for number in list(range(first, 600)) + list(range(100, first)):
            lock = "/tmp/.X%d-lock" % number
            socket = "/tmp/.X11-unix/X%d" % number
            if os.path.exists(lock) or os.path.exists(socket):
                continue
            # -noreset: otherwise the server resets when its last client (the
            # bus launcher) leaves, and a program connecting then is refused.
            with open(os.path.join(self._runtime, "xvfb.log"), "ab") as log:
                self._xvfb = subprocess.Popen(
                    ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp", "-noreset"],
                    stdout=log, stderr=subprocess.STDOUT, env=env, start_new_session=True)
            deadline = time.monotonic() + STARTUP_SECONDS
            while time.monotonic() < deadline and self._xvfb.poll() is None:
                if os.path.exists(socket) and _lock_holder(lock) == self._xvfb.pid:
                    self._groups.append(self._xvfb.pid)
                    return number
                time.sleep(0.05)
            if self._xvfb.poll() is None:
                _kill(self._xvfb)
                raise HarnessError("Xvfb did not open display :%d within %ds" % (number, STARTUP_SECONDS))
        raise HarnessError("Xvfb found no free display")

    def _wait_for_accessibility_bus(self):
        deadline = time.monotonic() + STARTUP_SECONDS
        while time.monotonic() < deadline:
            asked = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                   capture_output=True, text=True, env=self.env, timeout=5)
            if asked.returncode == 0 and "unix:" in asked.stdout:
                return
            if self._launcher.poll() is not None:
                break
            time.sleep(0.1)
        raise HarnessError("the accessibility bus (at-spi-bus-launcher) did not come up")

    def close(self):
        """Ends every process of the session and checks that none is left."""
        for program in self._programs:
            program.stop()
        _kill(self._launcher)
        if self._bus_pid and _pid_alive(self._bus_pid):
            os.kill(self._bus_pid, signal.SIGTERM)
        _kill(self._xvfb)
        left = self._wait_until_gone()
        if self._runtime:
            shutil.rmtree(self._runtime, ignore_errors=True)
            self._runtime = None
        if left:
            raise HarnessError("processes of the test session are still running: %s" % left)

    def _wait_until_gone(self):
        """Waits for the children of the session's processes (the buses'
        daemons) to follow them, ending the slow ones; returns those left."""
        def alive():
            found = ["group %d" % g for g in self._groups if _group_alive(g)]
            if self._bus_pid and _pid_alive(self._bus_pid):
                found.append("session bus %d" % self._bus_pid)
            return found

        for forced in (False, True):
            deadline = time.monotonic() + 3
            while alive() and time.monotonic() < deadline:
                time.sleep(0.05)
            if not alive() or forced:
                break
            for group in self._groups:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(group, signal.SIGKILL)
            if self._bus_pid:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(self._bus_pid, signal.SIGKILL)
        return alive()

    # -- programs --------------------------------------------------------------

    def start(self, program_dir, argument, today=None, extra_env=None, without_env=()):
        """Starts the program of an installation with its one argument.
        today ("2024-12-09") makes its clock run from 9:00 that day;
        without_env names variables the program is not to see."""
        command = [os.path.join(program_dir, "vigilo"), argument]
        env = dict(self.env)
        if today:
            env.update(_faked_clock(today))
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        env.update(extra_env or {})
        for name in without_env:
            env.pop(name, None)
        log = tempfile.NamedTemporaryFile(prefix="vigilo-output-", dir=self._runtime, delete=False)
        with log:
            process = subprocess.Popen(command, cwd=program_dir, env=env, stdout=log, stderr=subprocess.STDOUT,
                                       start_new_session=True)
        self._groups.append(process.pid)
        program = Program(self, process, log.name)
        self._programs.append(program)
        return program

    def state(self):
        """How the session's servers fare, for a failure message."""
        lines = []
        if self._xvfb is not None and self._xvfb.poll() is not None:
            lines.append("Xvfb ended with status %d" % self._xvfb.returncode)
        if self._launcher is not None and self._launcher.poll() is not None:
            lines.append("at-spi-bus-launcher ended with status %d" % self._launcher.returncode)
        try:
            with open(os.path.join(self._runtime, "xvfb.log"), errors="replace") as log:
                text = log.read().strip()
            if text:
                lines.append("Xvfb said: " + text[-2000:])
        except (OSError, TypeError):
            pass
        return ("\n" + "\n".join(lines)) if lines else ""

    def screenshot(self, path):
        """Saves the whole screen (ImageMagick's import), for a failing case."""
        require_tools("import")
        subprocess.run(["import", "-window", "root", path], env=self.env, timeout=30, check=False)

    @property
    def atspi(self):
        return self._atspi


class Program:
    """One start of the program on the desktop."""

    def __init__(self, desktop, process, log_path):
        self.desktop = desktop
        self.process = process
        self._log_path = log_path
        self._application = None

    @property
    def pid(self):
        return self.process.pid

    def output(self):
        """What the program has written to its standard output and errors."""
        try:
            with open(self._log_path, "rb") as log:
                return log.read().decode(errors="replace")
        except OSError:
            return ""

    def stop(self):
        _kill(self.process)

    def application(self, timeout=STARTUP_SECONDS):
        """The program's node of the accessibility tree, found by its process id."""
        if self._application is not None:
            return self._application
        atspi = self.desktop.atspi
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise HarnessError("the program ended (status %d) before it showed a window:\n%s%s"
                                   % (self.process.returncode, self.output(), self.desktop.state()))
            desktop = atspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.pid:
                        self._application = app
                        return app
                except Exception:  # an application that went away meanwhile
                    continue
            time.sleep(0.2)
        raise HarnessError("the program did not appear on the accessibility bus within %ds" % timeout)

    def find(self, role, name, within=None, timeout=FIND_SECONDS):
        """The first showing node of the role ("dialog", "push button",
        "label", ...) whose name equals name, or matches it when name is a
        compiled regular expression; searched below within or the program."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            root = within if within is not None else self.application()
            seen = []
            found = self._search(root, role, name, seen)
            if found is not None:
                return found
            if time.monotonic() >= deadline:
                break
            if self.process.poll() is not None:
                raise HarnessError("the program ended (status %d) while a %s %r was looked for"
                                   % (self.process.returncode, role, name))
            time.sleep(0.2)
        raise HarnessError("no %s named %r within %ds; the program shows: %s"
                           % (role, _pattern_text(name), timeout, "; ".join(seen[:40]) or "nothing"))

    def _search(self, node, role, name, seen, depth=0):
        if node is None or depth > 40:
            return None
        try:
            node_role = node.getRoleName()
            node_name = node.name or ""
        except Exception:
            return None
        if depth > 0:
            seen.append("%s %r" % (node_role, node_name))
        if node_role == role and _matches(name, node_name):
            return node
        try:
            count = node.childCount
        except Exception:
            return None
        for i in range(count):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            found = self._search(child, role, name, seen, depth + 1)
            if found is not None:
                return found
        return None

    def click(self, node):
        """Presses a button (or any node with an action) as a user would."""
        try:
            action = node.queryAction()
        except NotImplementedError:
            raise HarnessError("%s %r has no action to press" % (node.getRoleName(), node.name))
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "click", "Click", "activate"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        if not names:
            raise HarnessError("%s %r has no action to press" % (node.getRoleName(), node.name))
        action.doAction(0)

    def text(self, node):
        """The text a node shows: its text contents, else its name."""
        try:
            content = node.queryText()
            return content.getText(0, content.characterCount)
        except NotImplementedError:
            return node.name or ""

    def wait_text(self, node, pattern, timeout=FIND_SECONDS):
        """The text of a node once it equals pattern (or matches it, a
        compiled regular expression); fails when it does not in time."""
        deadline = time.monotonic() + timeout
        while True:
            shown = self.text(node)
            if _matches(pattern, shown):
                return shown
            if time.monotonic() >= deadline:
                raise HarnessError("%s %r shows %r, not %r, after %ds"
                                   % (node.getRoleName(), node.name, shown, _pattern_text(pattern), timeout))
            if self.process.poll() is not None:
                raise HarnessError("the program ended (status %d) while %s %r was waited for"
                                   % (self.process.returncode, node.getRoleName(), node.name))
            time.sleep(0.1)

    def has_state(self, node, state):
        """Whether a node is in a state ("checked", "enabled", ...)."""
        wanted = getattr(self.desktop.atspi, "STATE_" + state.upper())
        return node.getState().contains(wanted)

    def rows(self, table):
        """The cell texts of a table, row by row."""
        try:
            cells = table.queryTable()
        except NotImplementedError:
            raise HarnessError("%s %r is not a table" % (table.getRoleName(), table.name))
        return [[self.text(cells.getAccessibleAt(r, c)) for c in range(cells.nColumns)]
                for r in range(cells.nRows)]

    def active_window(self, timeout=FIND_SECONDS):
        """The program's window that has the focus (a modal box over its
        window); without a window manager a main window may never get it,
        and then the one window showing counts."""
        deadline = time.monotonic() + timeout
        while True:
            app = self.application()
            showing = []
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                try:
                    if window is not None and self.has_state(window, "active"):
                        return window
                    if window is not None and self.has_state(window, "showing"):
                        showing.append(window)
                except Exception:  # a window that closed meanwhile
                    continue
            if time.monotonic() >= deadline - timeout / 2 and len(showing) == 1:
                return showing[0]
            if time.monotonic() >= deadline:
                raise HarnessError("the program shows no active window within %ds" % timeout)
            time.sleep(0.2)

    def labels(self, node, depth=0):
        """The showing labels below a node."""
        if node is None or depth > 40:
            return []
        try:
            found = [node] if node.getRoleName() == "label" and self.has_state(node, "showing") else []
            count = node.childCount
        except Exception:
            return []
        for i in range(count):
            try:
                found += self.labels(node.getChildAtIndex(i), depth + 1)
            except Exception:
                continue
        return found

    def unreadable_labels(self, window):
        """The showing labels of the window whose drawn text is none of what
        a screen reader gets of them (name, description, text contents),
        each as "name / description (width x height drawn)". The window
        must be on top: what covers it would count as drawn."""
        screen = screen_pixels(self.desktop.env)
        unreadable = []
        for label in self.labels(window):
            extents = label.queryComponent().getExtents(self.desktop.atspi.DESKTOP_COORDS)
            ink = ink_size(screen, (extents.x, extents.y, extents.width, extents.height))
            if ink is None:
                continue
            read = [label.name or "", label.description or ""]
            try:
                content = label.queryText()
                read.append(content.getText(0, content.characterCount))
            except NotImplementedError:
                pass
            if not any(text.strip() and ink_is_text(ink, text) for text in read):
                unreadable.append("%r / %r (%dx%d drawn)" % (read[0], read[1], ink[0], ink[1]))
        return unreadable

    def wait_exit(self, timeout=EXIT_SECONDS):
        """The program's exit status; fails when it does not end in time."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.stop()
            raise HarnessError("the program did not end within %ds" % timeout)


# -- what a label shows ---------------------------------------------------------

# A label's ink is that of its text when its width, scaled by the height
# the text has on screen, is within this share (plus a few pixels) of a
# rendering of the text in the program's font.
_INK_TOLERANCE = 0.2
_INK_SLACK = 4
_rendered = {}


def screen_pixels(env):
    """The whole screen as (width, height, RGB bytes), from ImageMagick's import."""
    require_tools("import")
    shot = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env, capture_output=True,
                          timeout=30)
    if shot.returncode != 0:
        raise HarnessError("import could not read the screen: " + shot.stderr.decode(errors="replace"))
    data, fields, pos = shot.stdout, [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise HarnessError("import gave no 8-bit picture: %r" % fields)
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def ink_size(screen, extents):
    """Width and height of what is drawn in the rectangle (x, y, width,
    height) against its most common colour; None when nothing is."""
    width, height, data = screen
    x, y, w, h = extents
    x0, y0, x1, y1 = max(0, x), max(0, y), min(width, x + w), min(height, y + h)
    if x1 <= x0 or y1 <= y0:
        return None
    pixels = {(px, py): data[(py * width + px) * 3:(py * width + px) * 3 + 3]
              for py in range(y0, y1) for px in range(x0, x1)}
    counts = {}
    for colour in pixels.values():
        counts[colour] = counts.get(colour, 0) + 1
    background = max(counts, key=counts.get)
    inked = [(px, py) for (px, py), colour in pixels.items()
             if sum(abs(a - b) for a, b in zip(colour, background)) > 150]
    if not inked:
        return None
    xs, ys = [p[0] for p in inked], [p[1] for p in inked]
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def rendered_size(text):
    """Width and height of the text drawn in the program's font (DejaVu Sans)."""
    if text not in _rendered:
        # label: reads % escapes and a leading @ as a file name.
        escaped = text.replace("\\", "\\\\").replace("%", "%%")
        if escaped.startswith("@"):
            escaped = "\\" + escaped
        done = subprocess.run(["convert", "-font", "DejaVu-Sans", "-pointsize", "12", "label:" + escaped, "-trim",
                               "-format", "%w %h", "info:"], capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            raise HarnessError("convert could not draw %r: %s" % (text, done.stderr.strip()))
        w, h = done.stdout.split()
        _rendered[text] = (int(w), int(h))
    return _rendered[text]


def ink_is_text(ink, text):
    """Whether ink of that size can be the text: one line scaled to the
    height drawn, or a text the label wraps onto several lines."""
    ink_w, ink_h = ink
    text_w, text_h = rendered_size(text)
    line_h = text_h / (text.count("\n") + 1)
    if ink_h > text_h + 0.8 * line_h:  # wrapped: never wider than the text in one line
        return text_w >= (1 - _INK_TOLERANCE) * ink_w
    expected = text_w * ink_h / text_h
    return abs(expected - ink_w) <= _INK_TOLERANCE * ink_w + _INK_SLACK


def _matches(pattern, text):
    if isinstance(pattern, re.Pattern):
        return pattern.search(text) is not None
    return text == pattern


def _pattern_text(pattern):
    return pattern.pattern if isinstance(pattern, re.Pattern) else pattern
