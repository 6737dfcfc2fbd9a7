"""Measures inside the sandbox (see run.sh): start-up time to the bootstrap page's first probe,
summed PSS of every process of the program one second later, the time a second start takes to hand
over and exit, command round trips per second, and what 10,000 mixed commands leave behind.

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
sys.path.insert(0, str(ROOT / "tests/e2e"))
from server import HostedApp  # noqa: E402
from harness import NotificationDaemon  # noqa: E402

RUNS = 15  # start-ups and command rates: medians (and the start-up's 90th percentile) of fifteen
PORT = 8899  # the development origin the grants admit, so the command page may call get_server
PAGE_URL = f"http://127.0.0.1:{PORT}/index.html"
GROWTH_KEYS = ("memory_growth_mib_10k_commands", "fd_growth_10k_commands",
               "thread_growth_10k_commands")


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
    """Start-up in ms, PSS in MiB one second later and, for the program, the milliseconds a second
    start takes from its exec to its exit after handing over to the running one."""
    root, env = fresh_env()
    command = commands(root / "profile")[name]
    started = time.monotonic()
    process = start(command, env)
    try:
        loaded = listener.first_after(started, 60)
        time.sleep(1)
        memory = pss_mib(process.pid)
        second = None
        if name == "tavik":
            second_started = time.monotonic()
            start(command, env).wait(60)
            second = (time.monotonic() - second_started) * 1000
        return (loaded - started) * 1000, memory, second
    finally:
        stop(process)
        subprocess.run(["rm", "-rf", str(root)])


def process_counts(pid):
    """Open file descriptors and threads of one process."""
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    status = pathlib.Path(f"/proc/{pid}/status").read_text()
    threads = int(next(line.split()[1] for line in status.splitlines()
                       if line.startswith("Threads:")))
    return fds, threads


def press_zoom_keys(window, done):
    """Steps the zoom in and out on the menu's accelerators until `done` is set."""
    subprocess.run(["xdotool", "mousemove", "680", "430"], check=False)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    while not done.is_set():
        subprocess.run(["xdotool", "key", "--delay", "20", "ctrl+i", "ctrl+o"], check=False)


def measure_growth(app, kinds=""):
    """PSS (MiB) of all the program's processes and the UI process's descriptors and threads
    gained over 10,000 mixed commands from the page, after a warm-up of 1,000."""
    root, env = fresh_env()
    env["TAVIK_DEV_URL"] = f"http://127.0.0.1:{PORT}/memory.html" + (f"#kinds={kinds}" if kinds else "")
    process = start([os.environ["TAVIK_BINARY"]], env)
    try:
        app.wait_report("menu_ready", 60)
        window = None
        deadline = time.monotonic() + 30
        while not window and time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^타빅$"],
                                   capture_output=True, text=True).stdout.split()
            window = found[0] if found else None
        samples = []
        for round_number in (0, 1):
            done = threading.Event()
            keys = threading.Thread(target=press_zoom_keys, args=(window, done))
            if window:
                keys.start()
            app.set_flag(f"round{round_number}")
            try:
                app.wait_report(f"done{round_number}", 600)
            finally:
                done.set()
                if window:
                    keys.join()
            time.sleep(2)  # let the last notices and downloads' bookkeeping settle
            samples.append((pss_mib(process.pid), *process_counts(process.pid)))
        (memory_before, fds_before, threads_before), (memory_after, fds_after, threads_after) = samples
        return memory_after - memory_before, fds_after - fds_before, threads_after - threads_before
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
    for page in ("ipc.html", "memory.html"):
        (pages / page).write_bytes((HERE / page).read_bytes())
    NotificationDaemon()  # the notices of the memory run go to it
    if sys.argv[1:2] == ["growth"]:  # only the growth run, while hunting a leak: growth [kinds]
        for name, value in zip(GROWTH_KEYS, measure_growth(app, "".join(sys.argv[2:3]))):
            print(f"{name}: {value:.2f}", flush=True)
        return
    listener = ProbeListener()

    results = {"tavik": [], "floor": [], "chromium": []}
    for _ in range(RUNS):
        for name in results:  # interleaved, so drift over the run affects all three alike
            results[name].append(measure_start(listener, name))

    def median(name, index):
        return statistics.median(run[index] for run in results[name])

    startup = {name: median(name, 0) for name in results}
    memory = {name: median(name, 1) for name in results}
    starts = [run[0] for run in results["tavik"]]
    tail = statistics.quantiles(starts, n=10, method="inclusive")[8]
    second_start = median("tavik", 2)
    rates = {"tavik": [], "floor": []}
    for _ in range(RUNS):
        for name in rates:  # interleaved like the start-ups
            rates[name].append(measure_ipc(app, name))
    ipc = statistics.median(rates["tavik"])
    ipc_bare = statistics.median(rates["floor"])
    memory_growth, fd_growth, thread_growth = measure_growth(app)
    lines = [
        ("startup_ms", startup["tavik"]),
        ("startup_ms_floor", startup["floor"]),
        ("startup_ms_chromium", startup["chromium"]),
        ("startup_ratio_floor", startup["tavik"] / startup["floor"]),
        ("startup_ratio_chromium", startup["tavik"] / startup["chromium"]),
        ("startup_ms_p90", tail),
        ("startup_tail_ratio", tail / startup["tavik"]),
        ("startup_ms_min", min(starts)),
        ("startup_ms_max", max(starts)),
        ("second_start_ms", second_start),
        ("second_start_ratio", second_start / startup["floor"]),
        ("memory_pss_mib", memory["tavik"]),
        ("memory_pss_mib_floor", memory["floor"]),
        ("memory_pss_mib_chromium", memory["chromium"]),
        ("memory_ratio_floor", memory["tavik"] / memory["floor"]),
        ("memory_ratio_chromium", memory["tavik"] / memory["chromium"]),
        ("ipc_calls_per_s", ipc),
        ("ipc_calls_per_s_bare", ipc_bare),
        ("ipc_ratio_bare", ipc / ipc_bare),
        *zip(GROWTH_KEYS, (memory_growth, fd_growth, thread_growth)),
    ]
    for name, value in lines:
        print(f"{name}: {value:.2f}", flush=True)
    app.stop()


if __name__ == "__main__":
    main()
