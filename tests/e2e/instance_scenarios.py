"""Scenarios of the single instance: a running instance that is stopped or whose UI thread hangs
stays the only one, and a later start says so and fails instead of claiming success; folders that
are not private to the user do not keep the program from starting."""
import contextlib
import os
import signal
import stat
import subprocess
import sys
import time

from harness import APP_IDENTIFIER, WINDOW_TITLE, Failure, Session, check, windows_named

# Stops one thread of another process with ptrace, leaving its other threads running, until its
# standard input closes.
STOP_THREAD = r"""
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
SEIZE, INTERRUPT, DETACH, WALL = 0x4206, 0x4207, 17, 0x40000000
tid = int(sys.argv[1])
if libc.ptrace(SEIZE, tid, None, None) != 0 or libc.ptrace(INTERRUPT, tid, None, None) != 0:
    sys.exit("ptrace: " + os.strerror(ctypes.get_errno()))
os.waitpid(tid, WALL)
print("stopped", flush=True)
sys.stdin.read()
libc.ptrace(DETACH, tid, None, None)
"""


@contextlib.contextmanager
def process_stopped(process):
    process.send_signal(signal.SIGSTOP)
    try:
        yield
    finally:
        process.send_signal(signal.SIGCONT)


@contextlib.contextmanager
def ui_thread_hung(process):
    # The UI thread is the main thread, whose id is the process id. A page's endless script would
    # not do: it runs in the engine's web process and leaves the UI thread free.
    tracer = subprocess.Popen([sys.executable, "-c", STOP_THREAD, str(process.pid)],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        check(tracer.stdout.readline().strip() == "stopped", "the UI thread could not be stopped")
        yield
    finally:
        tracer.stdin.close()
        tracer.wait(10)


def wait_exit(session, label, timeout):
    process = session.start(label=label)
    started = time.monotonic()
    try:
        code = process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"the {label} start did not end within {timeout} s")
    return code, time.monotonic() - started, session.output(len(session.processes) - 1)


def instance_unresponsive():
    """A stopped instance, or one whose UI thread hangs: a later start fails with one line on
    standard error within a few seconds and becomes no second instance; once the first runs
    again, the next start hands over to it."""
    with Session("instance_unresponsive") as s:
        first = s.start()
        s.window()
        for label, unresponsive in (("stopped", process_stopped), ("hung", ui_thread_hung)):
            with unresponsive(first):
                code, took, output = wait_exit(s, label, 20)
            check(code != 0, f"a start beside the {label} instance ended with {code}")
            check(took < 12, f"a start beside the {label} instance took {took:.1f} s")
            lines = output.strip().splitlines()
            check(len(lines) == 1 and "did not take" in lines[0],
                  f"a start beside the {label} instance wrote {output!r}")
            code, _, output = wait_exit(s, f"after-{label}", 20)
            check(code == 0, f"after the {label} instance ran again, a start ended with {code}: "
                             f"{output!r}")
            check(first.poll() is None, "the running program ended")
            check(len(windows_named(WINDOW_TITLE)) == 1, f"{len(windows_named(WINDOW_TITLE))} windows after the {label} instance")


def instance_folders():
    """Lock folders that are not private to the user: ours left open is closed again; a name in the
    runtime folder taken by a link is passed over for the user's cache folder."""
    def open_cache_folder(s):
        del s.env["XDG_RUNTIME_DIR"]
        folder = s.home / ".cache" / APP_IDENTIFIER
        folder.mkdir(parents=True)
        os.chmod(folder, 0o777)
        return folder

    def linked_runtime_name(s):
        elsewhere = s.root / "elsewhere"
        elsewhere.mkdir()
        (s.root / "run" / APP_IDENTIFIER).symlink_to(elsewhere)
        return s.home / ".cache" / APP_IDENTIFIER

    for name, prepare in (("open_cache", open_cache_folder), ("linked_runtime", linked_runtime_name)):
        with Session(f"instance_folders_{name}") as s:
            used = prepare(s)
            first = s.start()
            s.window()
            code, _, output = wait_exit(s, "second", 20)
            check(code == 0, f"{name}: the second start ended with {code}: {output!r}")
            check(first.poll() is None, f"{name}: the running program ended")
            check(stat.S_IMODE(used.stat().st_mode) == 0o700, f"{name}: {used} is not private")
            check((used / f"{APP_IDENTIFIER}.lock").exists(), f"{name}: no lock in {used}")
            elsewhere = s.root / "elsewhere"
            check(not elsewhere.exists() or not any(elsewhere.iterdir()),
                  f"{name}: the linked folder was used")
