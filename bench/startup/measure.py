"""Measures inside the sandbox (see run.sh): start-up time to the bootstrap page's first probe,
summed PSS of every process of the program one second later, the time a second start takes to hand
over and exit, command round trips per second, and what 10,000 mixed commands leave behind, beside
what the same number of round trips on the floor's bare channel leaves.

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
STARTUP_BUDGET = 420  # seconds for all the start-ups; rounds stop once it is spent
IPC_BUDGET = 300  # the same for the command rates
ROUND_TIMEOUT = 300  # seconds a round of the growth run may take
ZOOM_PERIOD = 0.25  # seconds between zoom step pairs during the growth run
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


def pss_mib(pid, fields=("Pss",)):
    """The summed `fields` of smaps_rollup, in MiB, over `pid` and every process below it."""
    total_kib = 0
    for process in descendants(pid):
        total_kib += rollup_kib(process, fields)
    return total_kib / 1024


def rollup_kib(process, fields):
    try:
        lines = pathlib.Path(f"/proc/{process}/smaps_rollup").read_text().splitlines()
    except OSError:
        return 0
    return sum(int(line.split()[1]) for line in lines if line.split(":")[0] in fields)


# What the processes themselves made: their anonymous and shared memory. The share of the library
# files they map (Pss_File) moves whenever another program mapping the same libraries starts or
# ends, and would read as growth or shrinking of ours on a machine that runs anything else.
MADE = ("Pss_Anon", "Pss_Shmem")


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
    """Steps the zoom in and out on the menu's accelerators, a pair every ZOOM_PERIOD seconds, until
    `done` is set: a person's pace, so the commands still get the UI thread between steps."""
    subprocess.run(["xdotool", "mousemove", "680", "430"], check=False)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    while not done.wait(ZOOM_PERIOD):
        subprocess.run(["xdotool", "key", "ctrl+i", "ctrl+o"], check=False)


def by_process(pid, measure, unit_floor):
    """`name value` of `measure(process)` for `pid` and each process below it, for the diagnostics;
    values under `unit_floor` are left out."""
    parts = []
    for process in descendants(pid):
        try:
            name = pathlib.Path(f"/proc/{process}/comm").read_text().strip()
            value = measure(process)
        except OSError:
            continue
        if value[0] >= unit_floor:
            parts.append(f"{name} {value[1]}")
    return ", ".join(parts)


def processor_seconds(process):
    fields = pathlib.Path(f"/proc/{process}/stat").read_text().rsplit(")", 1)[1].split()
    seconds = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return seconds, f"{seconds:.1f}"


def made_and_file_mib(process):
    made, file = rollup_kib(process, MADE) / 1024, rollup_kib(process, ("Pss_File",)) / 1024
    return made + file, f"{made:.1f}+{file:.1f}"


def measure_growth(app, name="tavik", kinds="", count=10000):
    """PSS (MiB, anonymous and shared memory: MADE) of all the processes of `name` and its UI
    process's descriptors and threads gained
    over `count` mixed commands from the page, after a warm-up of up to 1,000, and the seconds the
    measured round took. The floor sends the same requests on its bare channel, without zoom steps.
    Each round's PSS by process goes to standard error."""
    with app.lock:  # the page's reports and flags start afresh
        app.reports.clear()
        app.flags.clear()
    root, env = fresh_env()
    page = f"http://127.0.0.1:{PORT}/memory.html#count={count}" + (f"&kinds={kinds}" if kinds else "")
    if name == "tavik":
        env["TAVIK_DEV_URL"] = page
        command = [os.environ["TAVIK_BINARY"]]
    else:
        command = [os.environ["TAVIK_FLOOR_BINARY"], page]
    process = start(command, env)
    try:
        app.wait_report("menu_ready", 60)
        window = None
        deadline = time.monotonic() + 30
        while name == "tavik" and not window and time.monotonic() < deadline:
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
                elapsed = app.wait_report(f"done{round_number}", ROUND_TIMEOUT)
            finally:
                done.set()
                if keys.is_alive():
                    keys.join()
            time.sleep(2)  # let the last notices and downloads' bookkeeping settle
            samples.append((pss_mib(process.pid, MADE), *process_counts(process.pid)))
            say(f"{name} round {round_number}: {float(elapsed) / 1000:.1f} s; PSS MiB made+file "
                f"{by_process(process.pid, made_and_file_mib, 1)}; processor s "
                f"{by_process(process.pid, processor_seconds, 0.1)}")
        (memory_before, fds_before, threads_before), (memory_after, fds_after, threads_after) = samples
        return (memory_after - memory_before, fds_after - fds_before,
                threads_after - threads_before, float(elapsed) / 1000)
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
        deadline = time.monotonic() + 120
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


def say(text):
    """A diagnostic line on standard error (run.sh passes only these and failures through)."""
    print(f"startup benchmark: {text}", file=sys.stderr, flush=True)


def interleaved(label, names, measure, budget):
    """RUNS rounds of `measure(name)` for each of `names` in turn, so drift over the phase affects
    all alike; a failed run is said and left out, and rounds stop once `budget` seconds have
    passed. The results by name."""
    results = {name: [] for name in names}
    deadline = time.monotonic() + budget
    for round_number in range(RUNS):
        if time.monotonic() > deadline:
            say(f"{label}: stopped after {round_number} of {RUNS} rounds, over {budget} s")
            break
        for name in names:
            try:
                results[name].append(measure(name))
            except Exception as error:  # noqa: BLE001 - one failed run must not end the phase
                say(f"{label}: a run of {name} failed: {error!r}")
    return results


def start_phase(listener):
    results = interleaved("start-up", ("tavik", "floor", "chromium"),
                          lambda name: measure_start(listener, name), STARTUP_BUDGET)
    if any(len(runs) < 2 for runs in results.values()):
        raise RuntimeError("too few start-ups")

    def median(name, index):
        return statistics.median(run[index] for run in results[name])

    startup = {name: median(name, 0) for name in results}
    memory = {name: median(name, 1) for name in results}
    starts = [run[0] for run in results["tavik"]]
    tail = statistics.quantiles(starts, n=10, method="inclusive")[8]
    second_start = median("tavik", 2)
    return [
        ("startup_ms", startup["tavik"]),
        ("startup_ms_floor", startup["floor"]),
        ("startup_ms_chromium", startup["chromium"]),
        ("startup_ratio_floor", startup["tavik"] / startup["floor"]),
        ("startup_ratio_chromium", startup["tavik"] / startup["chromium"]),
        ("startup_ms_p90", tail),
        ("startup_tail_ratio", tail / startup["tavik"]),
        ("startup_ms_min", min(starts)),
        ("startup_ms_max", max(starts)),
        ("startup_runs", len(starts)),
        ("second_start_ms", second_start),
        ("second_start_ratio", second_start / startup["floor"]),
        ("memory_pss_mib", memory["tavik"]),
        ("memory_pss_mib_floor", memory["floor"]),
        ("memory_pss_mib_chromium", memory["chromium"]),
        ("memory_ratio_floor", memory["tavik"] / memory["floor"]),
        ("memory_ratio_chromium", memory["tavik"] / memory["chromium"]),
    ]


def ipc_phase(app):
    rates = interleaved("command rate", ("tavik", "floor"), lambda name: measure_ipc(app, name),
                        IPC_BUDGET)
    if not rates["tavik"] or not rates["floor"]:
        raise RuntimeError("no command rate")
    ipc = statistics.median(rates["tavik"])
    ipc_bare = statistics.median(rates["floor"])
    return [("ipc_calls_per_s", ipc), ("ipc_calls_per_s_bare", ipc_bare),
            ("ipc_ratio_bare", ipc / ipc_bare)]


def growth_phase(app):
    memory_growth, fd_growth, thread_growth, seconds = measure_growth(app)
    bare_growth, _, _, bare_seconds = measure_growth(app, "floor")
    return [*zip(GROWTH_KEYS, (memory_growth, fd_growth, thread_growth)),
            ("memory_growth_mib_10k_commands_bare", bare_growth),
            ("commands_10k_s", seconds), ("commands_10k_s_bare", bare_seconds)]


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
    if sys.argv[1:2] == ["growth"]:  # only the growth run, while hunting a leak: growth [kinds [count]]
        kinds = sys.argv[2] if len(sys.argv) > 2 else ""
        count = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
        for name in ("tavik", "floor"):
            growth = measure_growth(app, name, kinds, count)
            suffix = "" if name == "tavik" else "_bare"
            for key, value in zip((*GROWTH_KEYS, "commands_10k_s"), growth):
                print(f"{key}{suffix}: {value:.2f}", flush=True)
        return
    listener = ProbeListener()
    failed = False
    # Each phase is bounded in time; a failed phase is said and its keys left out, and the rest
    # still runs.
    for label, phase in (("start-up", lambda: start_phase(listener)),
                         ("command rate", lambda: ipc_phase(app)),
                         ("growth", lambda: growth_phase(app))):
        started = time.monotonic()
        try:
            lines = phase()
        except Exception as error:  # noqa: BLE001 - said, and the other phases still run
            say(f"{label} failed: {error!r}")
            failed = True
            continue
        say(f"{label} took {time.monotonic() - started:.0f} s")
        for name, value in lines:
            print(f"{name}: {value:.2f}", flush=True)
    app.stop()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
