"""What every end-to-end scenario needs: a fresh home per test, the program started and watched,
the stand-in hosted application, a fake notification daemon, the system opener observed through a
.desktop handler, screenshots and the window's properties. Runs inside sandbox.sh."""
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "hosted_app"))
from server import HostedApp  # noqa: E402

APP_IDENTIFIER = "app.tavik.desktop"
WINDOW_TITLE = "타빅"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# The origin of the stand-in hosted application in most scenarios: the program's development
# origin, granted.
LOOPBACK_ORIGIN = "http://127.0.0.1:8899"


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


def retry(action, done, what, attempts=3, timeout=10):
    """Does `action` until `done` holds within `timeout` of it, at most `attempts` times."""
    for _ in range(attempts):
        action()
        try:
            return wait_until(done, timeout, what)
        except Failure:
            pass
    raise Failure(f"{what}: not after {attempts} tries")


def accept_connections(port):
    """Accepts and drops connections on 127.0.0.1:`port`; returns a function giving the count."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    accepted = []

    def serve():
        while True:
            connection, _ = listener.accept()
            accepted.append(True)
            connection.close()

    threading.Thread(target=serve, daemon=True).start()
    return lambda: len(accepted)


def windows_named(title):
    """The X ids of the mapped windows whose title is exactly `title`."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True)
    return out.stdout.split()


def focus(window):
    """Moves the pointer over the window and gives it the focus (there is no window manager)."""
    subprocess.run(["xdotool", "mousemove", "680", "430"], check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)


def press(window, keys):
    focus(window)
    subprocess.run(["xdotool", "key", keys], check=True)


def type_text(window, text):
    focus(window)
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def page_texts():
    """The texts of every element the desktop's accessibility tree shows (the program's pages
    included), as (text, (x, y, width, height) on the screen), read through AT-SPI."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    # A busy application would hold each call for D-Bus's 25 s: a read that takes long fails and
    # the caller's wait tries again.
    Atspi.set_timeout(2000, 5000)
    found = []

    def walk(node, depth):
        if node is None or depth > 60:
            return
        try:
            text = Atspi.Text.get_text(node, 0, -1) if "Text" in node.get_interfaces() else ""
            if text.strip():
                box = node.get_extents(Atspi.CoordType.SCREEN)
                found.append((text, (box.x, box.y, box.width, box.height)))
            children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        except GLib.Error:
            return  # gone while it was read, or too slow to answer
        for child in children:
            walk(child, depth + 1)

    walk(Atspi.get_desktop(0), -1)
    return found


def wait_for_text(prefix, timeout, what):
    """Waits until an element whose text starts with `prefix` is shown; returns (text, box)."""
    return wait_until(lambda: next((t for t in page_texts() if t[0].startswith(prefix)), None),
                      timeout, what)


def brightest(image, x, y, width, height):
    """The highest grey level (0–1) in a rectangle of a screenshot."""
    out = subprocess.run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "-colorspace",
                          "Gray", "-format", "%[fx:maxima]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out.strip() or 0)


def wait_for_form():
    """Waits until the bootstrap page shows its server form: its line naming the server in use
    is only in the page while the form is."""
    wait_for_text("지금: ", 60, "the server form")


class NotificationDaemon:
    """A fake org.freedesktop.Notifications on the session bus that records every Notify."""

    XML = """<node><interface name="org.freedesktop.Notifications">
      <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
        <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
        <arg type="as" direction="in"/><arg type="a{sv}" direction="in"/>
        <arg type="i" direction="in"/><arg type="u" direction="out"/></method>
      <method name="GetCapabilities"><arg type="as" direction="out"/></method>
      <method name="GetServerInformation"><arg type="s" direction="out"/>
        <arg type="s" direction="out"/><arg type="s" direction="out"/>
        <arg type="s" direction="out"/></method>
      <method name="CloseNotification"><arg type="u" direction="in"/></method>
    </interface></node>"""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.notices = []
        self.lock = threading.Lock()
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        ready = threading.Event()

        def handle(connection, sender, path, interface, method, params, invocation):
            if method == "Notify":
                args = params.unpack()
                with self.lock:
                    self.notices.append({"app": args[0], "title": args[3], "body": args[4],
                                         "hints": args[6]})
                invocation.return_value(GLib.Variant("(u)", (len(self.notices),)))
            elif method == "GetCapabilities":
                invocation.return_value(GLib.Variant("(as)", (["body"],)))
            elif method == "GetServerInformation":
                invocation.return_value(GLib.Variant("(ssss)", ("e2e", "tests", "1", "1.2")))
            else:
                invocation.return_value(None)

        def run():
            self.context.push_thread_default()
            info = Gio.DBusNodeInfo.new_for_xml(self.XML)
            bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            bus.register_object("/org/freedesktop/Notifications", info.interfaces[0], handle)
            Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications",
                                           Gio.BusNameOwnerFlags.NONE,
                                           lambda *a: ready.set(), None)
            self.loop.run()

        threading.Thread(target=run, daemon=True).start()
        if not ready.wait(10):
            raise Failure("the fake notification daemon did not get its name")

    def received(self):
        with self.lock:
            return list(self.notices)


class SteppedClock:
    """The program's clock where it stands still until stepped (the build with the stepped
    clock): advance() returns once the program's timed work due by then has run."""

    def __init__(self, path):
        self.connection = socket.socket(socket.AF_UNIX)
        self.connection.settimeout(20)
        self.connection.connect(str(path))
        self.replies = self.connection.makefile("r")

    def advance(self, seconds):
        self.connection.sendall(f"advance {round(seconds * 1000)}\n".encode())
        reply = self.replies.readline().strip()
        check(reply == "rested", f"the program's timed work did not rest after {seconds} s: {reply!r}")


class Session:
    """One test: a fresh home, the program and what it touched. Use as a context manager."""

    def __init__(self, name):
        self.name = name
        self.root = pathlib.Path(tempfile.mkdtemp(prefix=f"tavik-e2e-{name}-"))
        self.artifacts = pathlib.Path(os.environ.get("TAVIK_E2E_ARTIFACTS", self.root / "artifacts"))
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ)
        home = self.root / "home"
        self.home = home
        folders = {
            "HOME": home,
            "XDG_DATA_HOME": home / ".local/share",
            "XDG_CONFIG_HOME": home / ".config",
            "XDG_CACHE_HOME": home / ".cache",
            "XDG_STATE_HOME": home / ".local/state",
            "XDG_RUNTIME_DIR": self.root / "run",
        }
        for key, folder in folders.items():
            folder.mkdir(parents=True, exist_ok=True)
            self.env[key] = str(folder)
        os.chmod(folders["XDG_RUNTIME_DIR"], 0o700)
        (home / "Downloads").mkdir()
        self.env.pop("TAVIK_DEV_URL", None)
        self.env["TAVIK_PAGE_CONSOLE"] = "1"
        self.data_folder = folders["XDG_DATA_HOME"] / APP_IDENTIFIER
        self.opened_file = self.root / "opened.txt"
        self._install_opener(folders["XDG_DATA_HOME"], folders["XDG_CONFIG_HOME"])
        self.processes = []
        self.logs = []
        self.servers = []

    def _install_opener(self, data_home, config_home):
        script = self.root / "opener.sh"
        script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened_file}"\n')
        script.chmod(0o755)
        applications = data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "tavik-e2e-opener.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=e2e opener\n"
            f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
            "x-scheme-handler/mailto;\n")
        (config_home / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(
                f"x-scheme-handler/{s}=tavik-e2e-opener.desktop\n" for s in ("http", "https", "mailto")))

    def opened(self):
        return self.opened_file.read_text().splitlines() if self.opened_file.exists() else []

    def wait_opened(self, address, timeout, what):
        """Waits until the system opener has received `address`."""
        wait_until(lambda: address in self.opened(), timeout,
                   f"{what}: {address} to reach the system opener (got {self.opened()})")

    def serve(self, port):
        server = HostedApp(port).start()
        self.servers.append(server)
        return server

    def write_server_file(self, text):
        self.data_folder.mkdir(parents=True, exist_ok=True)
        (self.data_folder / "server").write_text(text)

    def start(self, dev_url=None, label="tavik", binary_variable="TAVIK_BINARY"):
        """Starts the program (or another build of it named by binary_variable). The build with
        the stepped clock, binary_variable="TAVIK_STEPPED_BINARY", gets a clock socket; connect
        with stepped_clock()."""
        env = dict(self.env)
        if dev_url is not None:
            env["TAVIK_DEV_URL"] = dev_url
        if binary_variable == "TAVIK_STEPPED_BINARY":
            env["TAVIK_E2E_CLOCK"] = str(self.root / "clock.socket")
        path = self.artifacts / f"{self.name}-{label}-{len(self.processes)}.log"
        self.logs.append(path)
        log = open(path, "wb")
        process = subprocess.Popen([os.environ[binary_variable]], env=env, stdout=log,
                                   stderr=subprocess.STDOUT, cwd=self.root)
        self.processes.append(process)
        return process

    def stepped_clock(self):
        """The clock of the program started with the stepped clock, once its socket is there."""
        path = self.root / "clock.socket"
        wait_until(path.exists, 30, "the stepped clock's socket")
        return SteppedClock(path)

    def output(self, index=0):
        """What the index-th started process has written so far."""
        return self.logs[index].read_text(errors="replace")

    def window(self, timeout=90):
        """The X window id of the program's main window once it is mapped; fails at once when the
        program last started ends first."""
        index = len(self.processes) - 1

        def find():
            ids = windows_named(WINDOW_TITLE)
            if not ids and self.processes[index].poll() is not None:
                raise Failure(f"the program ended with {self.processes[index].returncode} before "
                              f"its window showed: {self.output(index)!r}")
            return ids[0] if ids else None
        return wait_until(find, timeout, "the main window")

    def icon(self, window):
        """The window's _NET_WM_ICON as a list of numbers (width, height, ARGB pixels…)."""
        out = subprocess.run(["xprop", "-notype", "-id", window, "-f", "_NET_WM_ICON", "32c",
                              "_NET_WM_ICON"], capture_output=True, text=True, check=True).stdout
        if "=" not in out:
            return []
        return [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]

    def screenshot(self, label):
        path = self.artifacts / f"{self.name}-{label}.png"
        subprocess.run(["import", "-window", "root", str(path)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def close(self, failed):
        if failed:
            self.screenshot("failure")
        for process in self.processes:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for server in self.servers:
            server.stop()
        if not failed:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        self.close(failed=kind is not None)
        return False
