"""Navigations of window "main" in the real program, from the shared table of navigation cases
(tests/navigation_cases.json), which the in-memory backend passes too.
A refused address is served by a server that records what reaches it and holds every connection
open for 30 s: no byte may reach it, and the address must reach the system opener all the same."""
import json
import pathlib
import socket
import threading
import urllib.parse

from harness import Session, check

CASES = json.loads((pathlib.Path(__file__).resolve().parents[1] / "navigation_cases.json")
                   .read_text())["cases"]
APP = "http://127.0.0.1:8899"            # the development origin: allowed
COMPANY = "http://tavik.corp:8897"       # the remembered company server: allowed, another site
FOREIGN = "http://127.0.0.1:8898"        # another origin, for frames
REFUSED = "http://127.0.0.2:8896"        # refused: not the company server, not development
LOCAL_NAME = "http://tavik.localhost"    # the local origin's name on the network (port 80)
# Hand-offs the user did not start are limited per minute: a session holds at most this many.
HAND_OFFS_PER_SESSION = 3


class Listener:
    """Accepts connections on a loopback port, counts them and the bytes they send, and keeps each
    open for 30 s without answering."""

    def __init__(self, host, port):
        self.connections = 0
        self.received = b""
        self.lock = threading.Lock()
        self.socket = socket.socket()
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind((host, port))
        self.socket.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            connection, _ = self.socket.accept()
            with self.lock:
                self.connections += 1
            threading.Thread(target=self._hold, args=(connection,), daemon=True).start()

    def _hold(self, connection):
        connection.settimeout(30)
        try:
            while data := connection.recv(65536):
                with self.lock:
                    self.received += data
        except OSError:
            pass
        connection.close()

    def seen(self):
        with self.lock:
            return self.connections, self.received


def target_of(case, index):
    """(the address the page navigates to, the address the opener must receive, or None)."""
    refused = f"{REFUSED}/once?token=case{index}"
    target = case["target"]
    if target == "refused":
        handed = refused
        if case["kind"] == "get_form":
            # A GET form puts its fields in place of the action's query.
            handed = f"{REFUSED}/once?secret=case-{index}"
        return refused, handed
    if target == "redirect_to_refused":
        return f"{APP}/redirect?to={urllib.parse.quote(refused, safe='')}", refused
    if target == "refused_redirecting_to_allowed":
        address = f"{REFUSED}/redirect?to={urllib.parse.quote(COMPANY + '/app', safe='')}"
        return address, address
    if target == "allowed":
        return f"{COMPANY}/app", None
    if target == "redirect_to_allowed":
        return f"{APP}/redirect?to={urllib.parse.quote(COMPANY + '/app', safe='')}", None
    if target == "foreign":
        return f"{FOREIGN}/favicon.svg?case={index}", None
    if target == "local_name":
        return f"{LOCAL_NAME}/index.html", None
    raise ValueError(target)


def page_of(index, case, following):
    address, _ = target_of(case, index)
    query = {"case": index, "kind": case["kind"], "to": address}
    if case["target"] == "local_name":
        query["witness"] = f"{FOREIGN}/favicon.svg?witness={index}"
    if following is not None:
        query["next"] = following
    return f"{APP}/nav.html?" + urllib.parse.urlencode(query)


def sessions():
    """The cases in runs of one program each: a run ends after a case that leaves the page, or
    when it holds as many hand-offs as the limit lets through."""
    runs, run, hand_offs = [], [], 0
    for index, case in enumerate(CASES):
        run.append(index)
        hand_offs += case["outcome"] == "handed_on"
        if case["outcome"] == "shown" or hand_offs == HAND_OFFS_PER_SESSION:
            runs.append(run)
            run, hand_offs = [], 0
    if run:
        runs.append(run)
    return runs


def run_cases(indexes, refused, local_name):
    pages = {}
    following = None
    for index in reversed(indexes):
        pages[index] = page_of(index, CASES[index], following)
        following = pages[index]
    with Session(f"navigation_{indexes[0]}") as s:
        app = s.serve(8899)
        foreign = s.serve(8898)
        company = s.serve(8897)
        s.write_server_file(COMPANY + "/")
        s.start(dev_url=pages[indexes[0]])
        handed = []
        for index in indexes:
            case = CASES[index]
            address, expected = target_of(case, index)
            what = f"case {index} ({case['kind']} to {case['target']})"
            app.wait_report(f"nav_start_{index}", 90)
            outcome = case["outcome"]
            if outcome == "shown":
                loaded = company.wait_report("app_loaded", 30)
                check(loaded["href"] == f"{COMPANY}/app", f"{what}: the window shows {loaded['href']}")
                continue
            if outcome == "handed_on":
                handed.append(expected)
                s.wait_opened(expected, 30, what)
            elif outcome == "frame_sent":
                foreign.wait_requests("/favicon.svg", 1, 30)
            elif outcome == "frame_refused":
                foreign.wait_requests("/favicon.svg", 1, 30)
                check(local_name.seen()[1] == b"", f"{what}: the local name was fetched")
            app.set_flag(f"check{index}")
            stayed = app.wait_report(f"nav_stayed_{index}", 30)
            check(stayed == pages[index], f"{what}: the window left its page for {stayed}")
        check(s.opened() == handed, f"handed to the system: {s.opened()}, expected {handed}")
        # The engine may open a bare connection ahead of a navigation; not a byte may follow it.
        check(refused.seen()[1] == b"", f"the refused server received {refused.seen()}")


def navigation_session(indexes):
    """The cases of one session; the refused server receives nothing in any of them."""
    def run():
        refused = Listener("127.0.0.2", 8896)
        local_name = Listener("127.0.0.1", 80)
        run_cases(indexes, refused, local_name)
    return run
