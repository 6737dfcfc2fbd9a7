"""Scenarios of the shell's features: the liveness watchdog, zoom through the menu's accelerators
and across a restart, the menu's reload and company-server items, the preview window and
downloads."""
import signal
import subprocess

from harness import (LOOPBACK_ORIGIN, Failure, NotificationDaemon, Session, check, press, retry,
                     wait_until, windows_named)
from server import DOWNLOAD  # noqa: E402 (harness puts the stand-in server on the path)

RELOAD_LINE = "화면이 응답하지 않아 다시 불러옵니다: "


def reports(server, key):
    with server.lock:
        return [v for k, v in server.reports if k == key]


def watchdog_reload():
    """A page that answered once and then never again: probed after 30 s of silence, not reloaded
    while the probe is 8 s old, reloaded on the watchdog's next tick, and the line written. The
    program's clock is stepped; each step runs one look of the watchdog."""
    page = LOOPBACK_ORIGIN + "/feature_alive.html"
    with Session("watchdog_reload") as s:
        app = s.serve(8899)
        process = s.start(dev_url=page, binary_variable="TAVIK_STEPPED_BINARY")
        clock = s.stepped_clock()
        check(app.wait_report("alive", 30) == {"ok": True, "value": None}, "alive refused")
        clock.advance(31)
        app.wait_report("probed", 30)
        # The watchdog's next look at exactly 8 s: the probe is not yet overdue.
        clock.advance(8)
        check(RELOAD_LINE not in s.output(), "reloaded before the probe was more than 8 s old")
        check(len(requests_for(app, "/feature_alive.html")) == 1, "the page was loaded again")
        # The next tick, 5 s on.
        clock.advance(5)
        app.wait_requests("/feature_alive.html", 2, 30)
        check((RELOAD_LINE + page) in s.output(), "no reload line on standard error")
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


def zoom_restored():
    """A zoom stepped to 1.25 is applied to the view at the next start on the same data folder,
    and the file still holds it."""
    with Session("zoom_restored") as s:
        app = s.serve(8899)
        page = LOOPBACK_ORIGIN + "/feature_zoom_view.html"
        first = s.start(dev_url=page)
        window = s.window()
        check(app.wait_report("menu_ready", 30) is True, "the page could not build its menu")
        normal = wait_until(lambda: reports(app, "width"), 10, "the page's width")[-1]["width"]
        for count in (1, 2):
            retry(lambda: press(window, "ctrl+i"), lambda: len(reports(app, "zoom")) >= count,
                  "the zoom hook")
        check(reports(app, "zoom") == [1.1, 1.25], f"the hook saw {reports(app, 'zoom')}")
        zoom_file = s.data_folder / "zoom"
        wait_until(lambda: zoom_file.exists() and zoom_file.read_text() == "1.25", 5,
                   "the zoom file to read 1.25")
        zoomed = wait_until(lambda: [r for r in reports(app, "width")
                                     if abs(r["width"] * 1.25 - normal) <= 2], 10,
                            f"the page to narrow from {normal} to 1.25 zoom")[-1]["width"]
        first.send_signal(signal.SIGTERM)
        first.wait(20)
        with app.lock:
            app.reports.clear()
        s.start(dev_url=page)
        s.window()
        check(app.wait_report("menu_ready", 60) is True, "the page could not build its menu again")
        wait_until(lambda: any(r["width"] == zoomed for r in reports(app, "width")), 10,
                   f"the restarted page at {zoomed} CSS pixels wide "
                   f"(saw {reports(app, 'width')}, {normal} unzoomed)")
        check(zoom_file.read_text() == "1.25", f"the zoom file holds {zoom_file.read_text()!r}")


CLIPBOARD = ("import gi, sys\ngi.require_version('Gdk', '3.0')\ngi.require_version('Gtk', '3.0')\n"
             "from gi.repository import Gdk, Gtk\n"
             "board = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)\n"
             "if sys.argv[1:] == ['take']:\n"
             "    board.set_text('', -1)\n"
             "else:\n    print(board.wait_for_text() or '', end='')\n")


def clipboard(take=False):
    """The clipboard's text; take=True makes this helper its owner and leaves it empty."""
    return subprocess.run(["/usr/bin/python3", "-c", CLIPBOARD] + (["take"] if take else []),
                          capture_output=True, text=True, timeout=20).stdout


def copy_page_text(window, select=True):
    """Copies the page's selected text (all of it with select) and returns the clipboard."""
    clipboard(take=True)
    if select:
        subprocess.run(["xdotool", "mousemove", "--window", window, "30", "30", "click", "1"],
                       check=True)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "key", "ctrl+c"], check=True)
    # The copy has reached the clipboard once it is no longer empty; nothing selected leaves it so.
    try:
        return wait_until(clipboard, 3, "the copied text")
    except Failure:
        return ""


def requests_for(server, path):
    with server.lock:
        return [p for p, _ in server.requests if p == path]


def menu_reload_and_server_switch():
    """The menu's "reload" loads the page again; "server_switch" shows the company-server form
    naming the remembered server, and the form stays, not loaded again, through more than a
    minute of the watchdog's ticks (the program's clock is stepped)."""
    with Session("menu_reload_and_server_switch") as s:
        app = s.serve(8899)
        s.write_server_file(LOOPBACK_ORIGIN + "/")
        page = LOOPBACK_ORIGIN + "/feature_menu.html"
        s.start(dev_url=page, binary_variable="TAVIK_STEPPED_BINARY")
        clock = s.stepped_clock()
        window = s.window()
        check(app.wait_report("menu_ready", 30) is True, "the page could not build its menu")
        # A key pressed before the window has the focus is lost: each press is tried again.
        retry(lambda: press(window, "ctrl+r"),
              lambda: len(requests_for(app, "/feature_menu.html")) >= 2, "the page loaded again")
        wait_until(lambda: len(reports(app, "menu_ready")) >= 2, 20, "the menu after the reload")
        now_line = "지금: " + LOOPBACK_ORIGIN
        retry(lambda: press(window, "ctrl+k"), lambda: now_line in copy_page_text(window),
              f"the form with the line {now_line!r}")
        with app.lock:
            seen = list(app.requests)
        # The watchdog's tick is 5 s: thirteen of them make 65 s.
        for _ in range(13):
            clock.advance(5)
        # A load of the page again would have dropped the selection made above.
        check(now_line in copy_page_text(window, select=False), "the form's selection was lost")
        with app.lock:
            later = app.requests[len(seen):]
        check(not later, f"requests after the form was shown: {later}")
        check(RELOAD_LINE not in s.output(), "the watchdog reloaded a page")
        s.screenshot("form-after-a-minute")


def preview_window():
    """open_preview opens window "preview", and a second call replaces its page in place; a
    download in the preview window keeps the engine's place and name: a name announced for
    window "main"'s next download is not used up by it."""
    with Session("preview_window") as s:
        app = s.serve(8899)
        s.write_server_file(LOOPBACK_ORIGIN + "/")
        s.start(dev_url=LOOPBACK_ORIGIN + "/feature_preview.html")
        s.window()
        check(app.wait_report("opened1", 30) == {"ok": True, "value": None}, "open_preview refused")
        first = app.wait_report("preview?n=1", 30)
        check(first == LOOPBACK_ORIGIN + "/feature_preview_page.html?n=1", f"preview showed {first}")
        wait_until(lambda: len(windows_named("타빅 미리보기")) == 1, 10, "the preview window")
        preview = windows_named("타빅 미리보기")
        app.set_flag("second")
        second = app.wait_report("preview?n=2", 30)
        check(second == LOOPBACK_ORIGIN + "/feature_preview_page.html?n=2", f"preview showed {second}")
        app.set_flag("download")
        check(app.wait_report("preview_loaded", 30) == LOOPBACK_ORIGIN + "/preview.html",
              "the preview window did not show the downloading page")
        wait_until(lambda: [p for p in s.home.rglob("report.bin") if p.read_bytes() == DOWNLOAD],
                   30, "the preview window's download under its suggested name")
        check(not list(s.home.rglob("main-announced.bin")),
              "the preview window's download took window main's announced name")
        # The third page too went into the one preview window.
        check(windows_named("타빅 미리보기") == preview, "a second preview window opened")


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
        expected = sorted(["보고서 a_b.txt", "feature_download.txt", "받은 파일", "feature_same.txt",
                           "feature_same (1).txt"])
        # Every download has finished once each has its completion notice: the folder is final.
        wait_until(lambda: sorted(n["body"].split(" — ")[0] for n in notices.received()
                                  if n["title"] == "내려받기 완료") == expected, 20,
                   f"a completion notice for each download (got {notices.received()})")
        names = sorted(p.name for p in folder.iterdir())
        check(names == expected, f"the Downloads folder holds {names}")
