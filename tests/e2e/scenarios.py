#!/usr/bin/python3
"""The end-to-end scenarios: the real program in the sandbox (sandbox.sh), one scenario per run.
    scenarios.py <scenario>
Needs TAVIK_BINARY (the program) and, optionally, TAVIK_E2E_ARTIFACTS (screenshots and logs)."""
import os
import pathlib
import socket
import subprocess
import sys
import threading
import time

from harness import Failure, Session, brightest, check, run_scenario, wait_until, wait_for_form

LOOPBACK_ORIGIN = "http://127.0.0.1:8899"


def count_connections(port):
    """Accepts and drops connections on 127.0.0.1:`port`; returns a function giving the count."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    accepted = []

    def serve():
        while True:
            connection, _ = listener.accept()
            accepted.append(time.monotonic())
            connection.close()

    threading.Thread(target=serve, daemon=True).start()
    return lambda: len(accepted)


def bootstrap_offline():
    """No company server and the cloud unreachable: the message appears and probing goes on."""
    with Session("bootstrap_offline") as s:
        # The cloud host resolves to loopback here (sandbox --host); its https port takes the
        # connection and drops it, so each probe fails at once.
        probes = count_connections(443)
        s.start()
        window = s.window()
        # The window carries the application's icon (width, height, then that many pixels).
        icon = s.icon(window)
        check(len(icon) > 2 and icon[0] > 0 and icon[0] * icon[1] + 2 <= len(icon),
              f"no window icon: {icon[:2]}")
        wait_until(lambda: probes() >= 1, 90, "the first probe")
        wait_until(lambda: probes() >= 3, 30, "the probes to go on after failures")
        time.sleep(1)
        shot = s.screenshot("bootstrap")
        # The message line sits under the mark in the middle of the 1360 x 860 window.
        check(brightest(shot, 480, 420, 400, 80) > 0.45, "the offline message is not shown")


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


def bootstrap_form():
    """?server=1 shows the form at once; saving an address opens that server's /app."""
    with Session("bootstrap_form") as s:
        server = s.serve(8899)
        s.start(dev_url="http://tavik.localhost/index.html?server=1")
        window = s.window()
        wait_for_form(s)
        check(not server.requests, "the form page probed a server")
        subprocess.run(["xdotool", "mousemove", "680", "430"], check=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
        subprocess.run(["xdotool", "type", "--delay", "30", LOOPBACK_ORIGIN], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        server.wait_requests("/app", 1, 30)
        answer = server.wait_report("app_get_server", 20)
        check(answer == {"ok": True, "value": LOOPBACK_ORIGIN}, f"after saving: {answer}")
        check((s.data_folder / "server").read_text() == LOOPBACK_ORIGIN + "/",
              "the server file was not written")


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
        wait_until(lambda: "https://example.com/outside" in s.opened(), 30,
                   "the outside address to reach the system opener")
        check(app.wait_report("leave_stayed", 10) == LOOPBACK_ORIGIN + "/leave.html",
              "the window left its page")
        check(s.opened() == ["https://example.com/outside"],
              f"addresses handed to the system: {s.opened()}")
        check(not any("popup" in path for path, _ in app.requests), "window.open loaded its page")


def desktop_effects():
    """Effects the backend produces for commands (run on the backend probe): a desktop notice
    (fake daemon), an address for the system opener (.desktop handler), the badge on the window
    icon (read back with xprop), the preview window, and downloads: window "main"'s through its
    handler, the preview window's to the engine's default place and name."""
    with Session("desktop_effects") as s:
        from harness import NotificationDaemon
        notices = NotificationDaemon()
        app = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/effects.html", binary_variable="TAVIK_PROBE_BINARY")
        window = s.window()
        plain = s.icon(window)
        check(len(plain) > 2 and plain[0] * plain[1] + 2 <= len(plain), "no window icon")
        check(app.wait_report("notify", 60)["ok"], "notify_msg refused")
        wait_until(lambda: any(n["title"] == "새 메시지" and n["body"] == "시험 알림"
                               for n in notices.received()), 20, "the desktop notice")
        check(app.wait_report("external", 10)["ok"], "open_external refused")
        wait_until(lambda: "https://example.com/e2e-external" in s.opened(), 20,
                   "the system opener to receive the address")
        check(app.wait_report("badge3", 10)["ok"], "set_badge refused")
        wait_until(lambda: s.icon(window) != plain, 10, "the badge on the window icon")
        app.set_flag("badge_read")
        check(app.wait_report("badge0", 10)["ok"], "set_badge 0 refused")
        wait_until(lambda: s.icon(window) == plain, 10, "the plain window icon again")
        check(app.wait_report("preview_loaded", 20) == LOOPBACK_ORIGIN + "/preview.html",
              "the preview window did not open its page")
        wait_until(lambda: "download finished ok" in s.output(), 30, "the main window's download")
        saved = [line.split(" ", 3)[3] for line in s.output().splitlines()
                 if line.startswith("download finished ok")]
        check(saved[0] == str(s.home / "Downloads/main-report.bin"),
              f"main's download went to {saved[0]}")
        wait_until(lambda: [p for p in s.home.rglob("report.bin")], 30,
                   "the preview window's download under its suggested name")
        check(s.output().count("download started") == 1,
              "the preview window's download reached main's handler")


def grant_refused_port():
    """A page on another loopback port is refused with the not-allowed rejection."""
    with Session("grant_refused_port") as s:
        other = s.serve(8898)
        s.start(dev_url="http://127.0.0.1:8898/refused.html")
        answer = other.wait_report("refused_get_server", 60)
        check(not answer["ok"] and "get_server" in answer["error"] and "allow" in answer["error"],
              f"the page on another port got {answer}")


def busy_page_recovery():
    """The page builds a menu; its accelerator reaches the menu event handler, whose reload
    (load_address, on the backend probe) replaces the page although it is stuck in a loop."""
    with Session("busy_page_recovery") as s:
        app = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/busy.html", binary_variable="TAVIK_PROBE_BINARY")
        window = s.window()
        check(app.wait_report("menu_ready", 60) is True, "the page could not build its menu")
        # Let the loop start; the engine itself has not yet noticed that the page is stuck.
        time.sleep(2)
        started = time.monotonic()
        subprocess.run(["xdotool", "mousemove", "680", "430"], check=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
        # The window's focus reaches the window event handler with the window's label.
        wait_until(lambda: "focus main" in s.output(), 10, "the focus event of window main")
        subprocess.run(["xdotool", "key", "ctrl+r"], check=True)
        wait_until(lambda: "menu reload" in s.output(), 10, "the menu event")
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


SCENARIOS = {
    "bootstrap_offline": bootstrap_offline,
    "bootstrap_company_loopback": lambda: bootstrap_company_server("127.0.0.1"),
    "bootstrap_company_host_name": lambda: bootstrap_company_server("tavik.corp"),
    "bootstrap_form": bootstrap_form,
    "grant_checks": grant_checks,
    "desktop_effects": desktop_effects,
    "grant_refused_port": grant_refused_port,
    "busy_page_recovery": busy_page_recovery,
    "second_instance": second_instance,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "scenarios.py"))
