"""Scenarios of the page processes' sandbox: what a page may still do with the user's files when
its process cannot read them."""
import pathlib
import subprocess

from harness import LOOPBACK_ORIGIN, Session, check, page_texts, retry, wait_until


def confined_page_processes(root_pid):
    """The program's page processes that run under the sandbox launcher."""
    parents = {}
    names = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            names[int(entry.name)] = (entry / "comm").read_text().strip()
        except OSError:
            continue
        parents[int(entry.name)] = int(stat.rsplit(")", 1)[1].split()[1])

    def below_root(pid):
        while pid > 1:
            if pid == root_pid:
                return True
            pid = parents.get(pid, 0)
        return False

    return [pid for pid, name in names.items()
            if name.startswith("WebKitWebProces") and names.get(parents.get(pid)) == "bwrap"
            and below_root(pid)]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def attach_and_download():
    """With the page process confined: a file chosen through the toolkit's chooser reaches the
    page, and a download lands in the Downloads folder."""
    with Session("attach_and_download") as s:
        chosen = s.home / "계약서.txt"
        chosen.write_text("chosen body")
        downloads = s.home / "Downloads"
        app = s.serve(8899)
        process = s.start(dev_url=LOOPBACK_ORIGIN + "/attach.html")
        window = s.window()
        check(app.wait_report("ready", 30) is True, "the page did not start")
        check(confined_page_processes(process.pid), "no page process runs in the sandbox")

        # The file input opens the toolkit's chooser; its location field takes the path.
        xdotool("mousemove", "--window", window, "30", "10", "click", "1")
        chooser = wait_until(lambda: [w for w in subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--class", "tavik"], capture_output=True,
            text=True).stdout.split() if w != window], 30, "the file chooser")
        typed = "~/" + chosen.name

        def type_path():
            # The chooser takes keys once it has the focus; keys sent before are lost. Keys for
            # characters outside the keyboard's map are made by remapping a key on the fly, which
            # a busy machine can lose too. Either way the field's text is replaced and typed again.
            # A short path: the field completes names while they are typed.
            subprocess.run(["xdotool", "windowfocus", "--sync", chooser[0]], check=False)
            xdotool("key", "ctrl+l", "ctrl+a")
            xdotool("type", "--delay", "50", typed)

        retry(type_path, lambda: any(t.startswith(typed) for t, _ in page_texts()),
              "the path in the chooser's location field", attempts=5)
        # A completion pop-up may take the first Return.
        for _ in range(3):
            xdotool("key", "Return")
            try:
                picked = app.wait_report("chosen", 10)
                break
            except TimeoutError:
                picked = None
        check(picked == {"name": chosen.name, "text": "chosen body"},
              f"the chosen file did not reach the page: {picked}")

        app.set_flag("download")
        target = downloads / "feature_download.txt"
        wait_until(lambda: target.exists() and target.read_bytes() == b"download body\n", 30,
                   "the download in the Downloads folder")
