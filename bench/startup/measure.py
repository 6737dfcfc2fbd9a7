"""Measures inside the sandbox (see run.sh): start-up time to the bootstrap page's first probe,
summed PSS of every process of the program one second later, and command round trips per second.

The signal that the page has loaded is the same for all three programs: the unmodified bootstrap
page, once its script has run, probes the cloud host, which resolves to loopback here; a listener
on port 443 notes the moment of that connection."""
import os
import pathlib
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tests/e2e/hosted_app"))
from server import HostedApp  # noqa: E402

RUNS = 7  # medians of seven: a single slow start (the engine's occasional stall) moves nothing
PORT = 8899  # the development origin the grants admit, so the command page may call get_server
PAGE_URL = f"http://127.0.0.1:{PORT}/index.html"


class ProbeListener:
    def __init__(self):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 443))
        self.sock.listen(64)
        self.times = []
        self.cond = threading.Condition()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            connection, _ = self.sock.accept()
            now = time.monotonic()
            connection.close()
            with self.cond:
                self.times.append(now)
                self.cond.notify_all()

    def first_after(self, start, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                later = [t for t in self.times if t >= start]
                if later:
                    return later[0]
                if time.monotonic() >= deadline:
                    raise TimeoutError("the page never probed")
                self.cond.wait(deadline - time.monotonic())


def descendants(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def pss_mib(pid):
    total_kib = 0
    for process in descendants(pid):
        try:
            for line in pathlib.Path(f"/proc/{process}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total_kib += int(line.split()[1])
        except OSError:
            pass
    return total_kib / 1024


def fresh_env():
    root = pathlib.Path(tempfile.mkdtemp(prefix="tavik-bench-"))
    env = dict(os.environ)
    for key, sub in (("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run")):
        (root / sub).mkdir(parents=True)
        env[key] = str(root / sub)
    os.chmod(root / "run", 0o700)
    env.pop("TAVIK_DEV_URL", None)
    return root, env


def stop(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def start(command, env):
    return subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def commands(profile):
    return {
        "tavik": [os.environ["TAVIK_BINARY"]],
        "floor": [os.environ["TAVIK_FLOOR_BINARY"], PAGE_URL],
        "chromium": ["chromium", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                     f"--user-data-dir={profile}", "--window-size=1360,860", f"--app={PAGE_URL}"],
    }


def measure_start(listener, name):
    root, env = fresh_env()
    command = commands(root / "profile")[name]
    started = time.monotonic()
    process = start(command, env)
    try:
        loaded = listener.first_after(started, 60)
        time.sleep(1)
        return (loaded - started) * 1000, pss_mib(process.pid)
    finally:
        stop(process)
        subprocess.run(["rm", "-rf", str(root)])


def measure_ipc(app, name):
    root, env = fresh_env()
    if name == "tavik":
        env["TAVIK_DEV_URL"] = f"http://127.0.0.1:{PORT}/ipc.html"
        command = [os.environ["TAVIK_BINARY"]]
    else:
        command = [os.environ["TAVIK_FLOOR_BINARY"], f"http://127.0.0.1:{PORT}/ipc.html"]
    before = len(app.reports)
    process = start(command, env)
    try:
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            with app.lock:
                reports = [v for k, v in app.reports[before:] if k == "ipc"]
            if reports:
                return float(reports[0])
            time.sleep(0.2)
        raise TimeoutError("no command-rate report")
    finally:
        stop(process)
        subprocess.run(["rm", "-rf", str(root)])


def main():
    app = HostedApp(PORT).start()
    # The bootstrap page itself and the command page, served from loopback for the comparisons.
    pages = pathlib.Path(tempfile.mkdtemp(prefix="tavik-bench-pages-"))
    (pages / "index.html").write_bytes((ROOT / "boot/index.html").read_bytes())
    import server
    server.PAGES = pages
    (pages / "ipc.html").write_bytes((HERE / "ipc.html").read_bytes())
    listener = ProbeListener()

    results = {"tavik": [], "floor": [], "chromium": []}
    for _ in range(RUNS):
        for name in results:  # interleaved, so drift over the run affects all three alike
            results[name].append(measure_start(listener, name))

    def median(name, index):
        return statistics.median(run[index] for run in results[name])

    startup = {name: median(name, 0) for name in results}
    memory = {name: median(name, 1) for name in results}
    rates = {"tavik": [], "floor": []}
    for _ in range(5):
        for name in rates:  # interleaved like the start-ups
            rates[name].append(measure_ipc(app, name))
    ipc = statistics.median(rates["tavik"])
    ipc_bare = statistics.median(rates["floor"])
    lines = [
        ("startup_ms", startup["tavik"]),
        ("startup_ms_floor", startup["floor"]),
        ("startup_ms_chromium", startup["chromium"]),
        ("startup_ratio_floor", startup["tavik"] / startup["floor"]),
        ("startup_ratio_chromium", startup["tavik"] / startup["chromium"]),
        ("memory_pss_mib", memory["tavik"]),
        ("memory_pss_mib_floor", memory["floor"]),
        ("memory_pss_mib_chromium", memory["chromium"]),
        ("memory_ratio_floor", memory["tavik"] / memory["floor"]),
        ("memory_ratio_chromium", memory["tavik"] / memory["chromium"]),
        ("ipc_calls_per_s", ipc),
        ("ipc_calls_per_s_bare", ipc_bare),
        ("ipc_ratio_bare", ipc / ipc_bare),
    ]
    for name, value in lines:
        print(f"{name}: {value:.2f}", flush=True)
    app.stop()


if __name__ == "__main__":
    main()
