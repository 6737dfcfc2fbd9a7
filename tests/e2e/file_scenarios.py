"""Scenarios of odd files: state files that are FIFOs or hold a placement larger than the screen,
and downloads with names and folders that need care."""
import json
import os
import subprocess

from harness import LOOPBACK_ORIGIN, NotificationDaemon, Session, check, wait_until

# The X server's screen in sandbox.sh.
SCREEN = (1600, 1000)


def window_size(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                         text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def state_files_fifo():
    """FIFOs as "server", "zoom" and ".window-state.json" are read as unreadable files: the
    window comes up and its page runs."""
    with Session("state_files_fifo") as s:
        app = s.serve(8899)
        s.data_folder.mkdir(parents=True, exist_ok=True)
        for name in ("server", "zoom", ".window-state.json"):
            os.mkfifo(s.data_folder / name)
        s.start(dev_url=LOOPBACK_ORIGIN + "/files_state.html")
        s.window(timeout=60)
        app.wait_report("size", 60)


def window_state_clamped():
    """A saved placement far larger than the screen gives a window no larger than the screen,
    whose page runs."""
    with Session("window_state_clamped") as s:
        app = s.serve(8899)
        s.data_folder.mkdir(parents=True, exist_ok=True)
        (s.data_folder / ".window-state.json").write_text(json.dumps({"main": {
            "x": 0, "y": 0, "width": 40000, "height": 24000, "maximized": False,
            "visible": True, "decorated": True, "fullscreen": False}}))
        s.start(dev_url=LOOPBACK_ORIGIN + "/files_state.html")
        window = s.window(timeout=60)
        size = app.wait_report("size", 60)
        check(size["width"] <= SCREEN[0] and size["height"] <= SCREEN[1],
              f"the page is {size['width']}x{size['height']}")
        width, height = window_size(window)
        check(width <= SCREEN[0] and height <= SCREEN[1], f"the window is {width}x{height}")


def download_names():
    """Downloads into a configured folder that does not exist yet: a name with U+0000, a name
    longer than the file system takes, an announcement used up by a download that fails before its
    response, and a download cut off midway that leaves no file behind."""
    with Session("download_names") as s:
        notices = NotificationDaemon()
        folder = s.home / "다운로드"
        (s.home / ".config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/다운로드"\n')
        app = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/files_downloads.html")
        s.window(timeout=60)

        def arrived(name, body):
            path = folder / name
            wait_until(lambda: path.exists() and path.read_bytes() == body, 20, f"the file {name}")
            wait_until(lambda: any(n["body"].startswith(name + " ") for n in notices.received()),
                       20, f"the notice of {name}")

        arrived("_report.pdf", b"download body\n")
        app.set_flag("long")
        # 100 syllables are 300 bytes; 80 and the extension leave room in 255 for the suffix the
        # engine adds to a file it is writing.
        arrived("가" * 80 + ".pdf", b"download body\n")
        app.set_flag("early")
        arrived("feature_same.txt", b"same body\n")
        check(not (folder / "announced.txt").exists(), "the announcement outlived its download")
        app.set_flag("cut")
        # The download is being written when the server hangs up; then it fails, and nothing of it
        # stays in the folder.
        def partial_files():
            return [p.name for p in folder.iterdir() if p.name.startswith("truncated")]
        wait_until(partial_files, 20, "the cut-off download being written")
        app.set_flag("hangup")
        wait_until(lambda: not partial_files(), 20, "no file of the cut-off download")
        check(not any(n["body"].startswith("truncated") for n in notices.received()),
              "the cut-off download was announced as saved")
        names = sorted(p.name for p in folder.iterdir())
        check(names == sorted(["_report.pdf", "가" * 80 + ".pdf", "feature_same.txt"]),
              f"the folder holds {names}")
