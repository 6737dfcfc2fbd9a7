#!/usr/bin/python3
"""End-to-end scenarios of the shell's features: the liveness watchdog, zoom through the menu's
accelerators, the preview window and downloads. One scenario per run, inside sandbox.sh.
    feature_scenarios.py <scenario>
Needs TAVIK_BINARY and, optionally, TAVIK_E2E_ARTIFACTS."""
import subprocess
import sys
import time

from harness import Failure, NotificationDaemon, Session, wait_until

LOOPBACK_ORIGIN = "http://127.0.0.1:8899"
RELOAD_LINE = "화면이 응답하지 않아 다시 불러옵니다: "


def check(condition, message):
    if not condition:
        raise Failure(message)


def windows_named(title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True)
    return out.stdout.split()


def press(window, keys):
    subprocess.run(["xdotool", "mousemove", "680", "430"], check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    subprocess.run(["xdotool", "key", keys], check=True)


def reports(server, key):
    with server.lock:
        return [v for k, v in server.reports if k == key]


def watchdog_reload():
    """A page that answered once and then never again: probed, reloaded, and the line written."""
    page = LOOPBACK_ORIGIN + "/feature_alive.html"
    with Session("watchdog_reload") as s:
        app = s.serve(8899)
        process = s.start(dev_url=page)
        s.window()
        check(app.wait_report("alive", 30) == {"ok": True, "value": None}, "alive refused")
        app.wait_report("probed", 60)
        probed = time.monotonic()
        app.wait_requests("/feature_alive.html", 2, 30)
        check(time.monotonic() - probed > 7, "reloaded before the probe was 8 seconds old")
        log = s.artifacts / f"watchdog_reload-tavik-{len(s.processes) - 1}.log"
        wait_until(lambda: (RELOAD_LINE + page) in log.read_text(errors="replace"), 10,
                   "the reload line on standard error")
        check(process.poll() is None, "the program ended")


def zoom_accelerators():
    """The page's menu items on their accelerators step the zoom; the file keeps the last one."""
    with Session("zoom_accelerators") as s:
        app = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/feature_zoom.html")
        window = s.window()
        check(app.wait_report("menu_ready", 30) is True, "the page could not build its menu")
        zoom_file = s.data_folder / "zoom"
        for keys, factor, text in (("ctrl+i", 1.1, "1.1"), ("ctrl+i", 1.25, "1.25"),
                                   ("ctrl+o", 1.1, "1.1"), ("ctrl+0", 1, "1")):
            count = len(reports(app, "zoom"))
            press(window, keys)
            wait_until(lambda: len(reports(app, "zoom")) > count, 10, f"the zoom hook after {keys}")
            check(reports(app, "zoom")[-1] == factor, f"{keys} gave {reports(app, 'zoom')[-1]}")
            wait_until(lambda: zoom_file.exists() and zoom_file.read_text() == text, 5,
                       f"the zoom file to read {text}")


def preview_window():
    """open_preview opens window "preview", and a second call replaces its page in place."""
    with Session("preview_window") as s:
        app = s.serve(8899)
        s.write_server_file(LOOPBACK_ORIGIN + "/")
        s.start(dev_url=LOOPBACK_ORIGIN + "/feature_preview.html")
        s.window()
        check(app.wait_report("opened1", 30) == {"ok": True, "value": None}, "open_preview refused")
        first = app.wait_report("preview?n=1", 30)
        check(first == LOOPBACK_ORIGIN + "/feature_preview_page.html?n=1", f"preview showed {first}")
        wait_until(lambda: len(windows_named("타빅 미리보기")) == 1, 10, "the preview window")
        app.set_flag("second")
        second = app.wait_report("preview?n=2", 30)
        check(second == LOOPBACK_ORIGIN + "/feature_preview_page.html?n=2", f"preview showed {second}")
        time.sleep(1)
        check(len(windows_named("타빅 미리보기")) == 1, "a second preview window opened")


def downloads():
    """An announced name made safe, a name from the address, a blob, two of one name at once."""
    with Session("downloads") as s:
        notices = NotificationDaemon()
        folder = s.root / "home" / "Downloads"
        folder.mkdir(parents=True, exist_ok=True)
        app = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/feature_downloads.html")
        s.window()

        def arrived(name, body):
            path = folder / name
            wait_until(lambda: path.exists() and path.read_bytes() == body, 20, f"the file {name}")

        arrived("보고서 a_b.txt", b"download body\n")
        wait_until(lambda: any(n["title"] == "내려받기 완료" and
                               n["body"] == "보고서 a_b.txt — 다운로드 폴더에 저장했어요"
                               for n in notices.received()), 20, "the completion notice")
        app.set_flag("by_address")
        arrived("feature_download.txt", b"download body\n")
        app.set_flag("blob")
        arrived("받은 파일", b"blob body")
        app.set_flag("same")
        arrived("feature_same.txt", b"same body\n")
        arrived("feature_same (1).txt", b"same body\n")
        time.sleep(1)
        names = sorted(p.name for p in folder.iterdir())
        check(names == sorted(["보고서 a_b.txt", "feature_download.txt", "받은 파일",
                               "feature_same.txt", "feature_same (1).txt"]),
              f"the Downloads folder holds {names}")


SCENARIOS = {
    "watchdog_reload": watchdog_reload,
    "zoom_accelerators": zoom_accelerators,
    "preview_window": preview_window,
    "downloads": downloads,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        print("usage: feature_scenarios.py " + "|".join(SCENARIOS), file=sys.stderr)
        return 2
    try:
        SCENARIOS[sys.argv[1]]()
    except (Failure, TimeoutError) as error:
        print(f"FAILED {sys.argv[1]}: {error}", file=sys.stderr)
        return 1
    print(f"passed {sys.argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
