"""Scenarios of the program's start: the bootstrap page without and with a company server, its
form, the grant check in the real engine, menu recovery of a busy page and the second start."""
import os
import pathlib
import subprocess
import time

from harness import (LOOPBACK_ORIGIN, Failure, Session, accept_connections, brightest, check, focus,
                     press, type_text, wait_for_form, wait_for_text, wait_until)


def bootstrap_offline():
    """No company server and the cloud unreachable: the message appears and probing goes on."""
    with Session("bootstrap_offline") as s:
        # The cloud host resolves to loopback here (sandbox --host); its https port takes the
        # connection and drops it, so each probe fails at once.
        probes = accept_connections(443)
        s.start()
        window = s.window()
        # The window carries the application's icon (width, height, then that many pixels).
        icon = s.icon(window)
        check(len(icon) > 2 and icon[0] > 0 and icon[0] * icon[1] + 2 <= len(icon),
              f"no window icon: {icon[:2]}")
        wait_until(lambda: probes() >= 1, 90, "the first probe")
        wait_until(lambda: probes() >= 3, 30, "the probes to go on after failures")
        # The message is in the page from the start, transparent until a probe has failed: its
        # box on the screen, from the accessibility tree, turns bright.
        _, (x, y, width, height) = wait_for_text("인터넷 연결을 확인해 주세요.", 10,
                                                 "the offline message")
        check(width > 0 and height > 0, f"the offline message has no box: {width}x{height}")
        wait_until(lambda: brightest(s.screenshot("bootstrap"), x, y, width, height) > 0.45, 10,
                   "the offline message to be drawn")


def bootstrap_company_server(host):
    """A remembered plain-http company server: probed, then the page replaced by its /app."""
    origin = f"http://{host}:8899"
    with Session(f"bootstrap_company_{host.replace('.', '_')}") as s:
        server = s.serve(8899)
        s.write_server_file(origin + "/")
        s.start()
        probes = server.wait_requests("/favicon.svg", 1, 60)
        check("v=2" in probes[0][0], f"unexpected probe address {probes[0][0]}")
        apps = server.wait_requests("/app", 1, 30)
        check(apps[0][1] == f"{host}:8899", f"the app was asked for host {apps[0][1]}")
        loaded = server.wait_report("app_loaded", 20)
        check(loaded["href"] == origin + "/app", f"the window shows {loaded['href']}")
        answer = server.wait_report("app_get_server", 20)
        check(answer == {"ok": True, "value": origin}, f"the company page got {answer}")


def save_server_from_form(s, server, typed):
    """Starts the program on the bootstrap form, types `typed` into it as a user does and checks
    that the stand-in server on 127.0.0.1:8899 is remembered and opened; returns the process."""
    process = s.start(dev_url="http://tavik.localhost/index.html?server=1")
    window = s.window()
    wait_for_form()
    check(not server.requests, "the form page probed a server")
    type_text(window, typed)
    press(window, "Return")
    server.wait_requests("/app", 1, 30)
    answer = server.wait_report("app_get_server", 20)
    check(answer == {"ok": True, "value": LOOPBACK_ORIGIN}, f"after saving: {answer}")
    check((s.data_folder / "server").read_text() == LOOPBACK_ORIGIN + "/",
          "the server file does not hold the origin")
    return process


def bootstrap_form():
    """?server=1 shows the form at once; saving an address opens that server's /app."""
    with Session("bootstrap_form") as s:
        save_server_from_form(s, s.serve(8899), LOOPBACK_ORIGIN)


def page_processes(program_pid):
    """The ids of the page processes the program started (they run under its sandbox helpers)."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            name = (entry / "comm").read_text().strip()
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(int(fields[1]), []).append((int(entry.name), name))
    found, todo = [], [program_pid]
    while todo:
        for pid, name in children.get(todo.pop(), []):
            todo.append(pid)
            if name.startswith("WebKitWebProc"):
                found.append(pid)
    return found


def page_process_death():
    """The page's process dies under the form: the window loads the form again in a new one
    rather than keep a dead picture of it."""
    with Session("page_process_death") as s:
        process = s.start(dev_url="http://tavik.localhost/index.html?server=1")
        s.window()
        wait_for_form()
        dead = page_processes(process.pid)
        check(dead, "no page process under the program")
        for pid in dead:
            os.kill(pid, 9)
        wait_until(lambda: set(page_processes(process.pid)) - set(dead), 30,
                   "a new page process after the old one died")
        wait_for_form()


def grant_checks():
    """The grant check in the real engine: an admitted page, a foreign frame inside it judged by
    its own origin (and neither blocked nor handed out), a page whose policy blocks the bridge's
    fetch reaching its commands through the fallback channel; then the navigation filter keeping
    the window from an outside address."""
    with Session("grant_checks") as s:
        app = s.serve(8899)
        foreign = s.serve(8898)
        s.start(dev_url=LOOPBACK_ORIGIN + "/grants.html")
        check(app.wait_report("get_server", 60) == {"ok": True, "value": None}, "get_server refused")
        check(app.wait_report("window_open", 10) is True, "window.open gave the page a window")
        frame = foreign.wait_report("frame_get_server", 30)
        check(not frame["ok"] and "get_server" in frame["error"],
              f"a frame of another origin was let through: {frame}")
        csp = app.wait_report("csp_get_server", 30)
        check(csp == {"ok": True, "value": None}, f"the fallback channel failed: {csp}")
        # A main-frame navigation to an outside address: refused, handed to the system browser.
        s.wait_opened("https://example.com/outside", 30, "a navigation of the page")
        app.set_flag("outside_handed")
        check(app.wait_report("leave_stayed", 10) == LOOPBACK_ORIGIN + "/leave.html",
              "the window left its page")
        check(s.opened() == ["https://example.com/outside"],
              f"addresses handed to the system: {s.opened()}")
        check(not any("popup" in path for path, _ in app.requests), "window.open loaded its page")


def grant_refused_port():
    """A page on another loopback port is refused with the not-allowed rejection."""
    with Session("grant_refused_port") as s:
        other = s.serve(8898)
        s.start(dev_url="http://127.0.0.1:8898/refused.html")
        answer = other.wait_report("refused_get_server", 60)
        check(not answer["ok"] and "get_server" in answer["error"] and "allow" in answer["error"],
              f"the page on another port got {answer}")


def busy_page_recovery():
    """The page builds a menu; the focus of window "main" reaches the program (its liveness probe
    reaches the page), and the menu's reload on its accelerator replaces the page although it is
    stuck in a loop. The program's clock stands still, so the watchdog cannot be the one that
    reloads."""
    with Session("busy_page_recovery") as s:
        app = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/busy.html", binary_variable="TAVIK_STEPPED_BINARY")
        window = s.window()
        check(app.wait_report("menu_ready", 60) is True, "the page could not build its menu")
        focus(window)
        app.wait_report("probed", 10)
        app.set_flag("spin")
        app.wait_report("spinning", 10)
        started = time.monotonic()
        subprocess.run(["xdotool", "key", "ctrl+r"], check=True)
        app.wait_report("recovered", 40)
        check(time.monotonic() - started < 30, "the reload waited for the script loop")


def second_instance():
    """A second start hands over to the running program and ends with exit code 0."""
    with Session("second_instance") as s:
        # A socket folder of ours left open to others is made private before use.
        folder = pathlib.Path(s.env["XDG_RUNTIME_DIR"]) / "app.tavik.desktop"
        folder.mkdir(mode=0o755)
        os.chmod(folder, 0o755)
        first = s.start()
        s.window()
        second = s.start(label="second")
        try:
            code = second.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("the second start did not end")
        check(code == 0, f"the second start ended with {code}")
        check(first.poll() is None, "the running program ended")
        check(folder.stat().st_mode & 0o077 == 0, "the socket folder is open to others")
