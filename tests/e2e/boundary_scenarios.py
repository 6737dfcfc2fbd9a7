"""The engine boundary: local pages are never framed, only the program's own scheme is local, and
page input is bounded before it costs anything."""
from harness import Session, check

GRANTED = "http://127.0.0.1:8899"  # the start address's origin: granted
FOREIGN = "http://127.0.0.1:8898"  # no grant


def frame_local_pages():
    """A page with no grant frames the bootstrap page and its form: neither is shown in the frame,
    the remembered company server is never probed and the "server" file is untouched."""
    with Session("frame_local_pages") as s:
        company = s.serve(8897)
        foreign = s.serve(8898)
        s.write_server_file("http://127.0.0.1:8897/")
        s.start(dev_url=FOREIGN + "/boundary_frame_local.html")
        frames = foreign.wait_report("frames", 60)
        check(frames == ["refused", "refused"], f"the local pages were framed: {frames}")
        check(not company.requests, f"the company server was probed: {company.requests}")
        check((s.data_folder / "server").read_text() == "http://127.0.0.1:8897/",
              "the server file changed")


def frame_network_local_origin():
    """A document served over the network as http://tavik.localhost, framed by a foreign page, is
    never a local caller: either the frame never loads it, or its commands are refused."""
    with Session("frame_network_local_origin") as s:
        network_local = s.serve(80)
        foreign = s.serve(8898)
        s.start(dev_url=FOREIGN + "/boundary_frame_network_local.html")
        foreign.wait_report("frame_loaded", 60)
        if not any(path.startswith("/boundary_network_local.html")
                   for path, _ in network_local.requests):
            return  # the frame was refused before its request left
        answers = network_local.wait_report("network_local", 30)
        check(all(not a["ok"] and "not allowed" in a["error"] for a in answers),
              f"a network document on the local host name was admitted: {answers}")


def bounded_input():
    """A granted page: a body over the size cap, a menu body nesting a million levels and a
    submenu appended into itself are refused, and the program still answers."""
    with Session("bounded_input") as s:
        app = s.serve(8899)
        s.start(dev_url=GRANTED + "/boundary_input.html")
        results = app.wait_report("bounded", 90)
        check(not results["large"]["ok"] and "16 MiB" in results["large"]["error"],
              f"a body over the cap: {results['large']}")
        check(not results["deep"]["ok"] and "nest deeper" in results["deep"]["error"],
              f"a deeply nested body: {results['deep']}")
        check(not results["cycle"]["ok"] and "contain itself" in results["cycle"]["error"],
              f"a submenu in itself: {results['cycle']}")
        check(results["alive"]["ok"], f"the program stopped answering: {results['alive']}")
        check(s.processes[0].poll() is None, "the program ended")


def refused_large_body():
    """A page with no grant posts a 64 MiB body, four times the cap: it is refused as not allowed
    (the body is never read, or the cap would answer) and the program lives on."""
    with Session("refused_large_body") as s:
        foreign = s.serve(8898)
        s.start(dev_url=FOREIGN + "/boundary_refused_body.html")
        answer = foreign.wait_report("refused_body", 90)
        check(answer["status"] == 400 and "not allowed" in answer["text"],
              f"the large body from a page without a grant got {answer}")
        check(s.processes[0].poll() is None, "the program ended")


def fallback_nul():
    """On the fallback channel a raw NUL in the command name or in the body is refused; the
    channel itself still works."""
    with Session("fallback_nul") as s:
        app = s.serve(8899)
        s.start(dev_url=GRANTED + "/boundary_nul.html")
        results = app.wait_report("nul", 60)
        check(results["plain"] == {"ok": True, "value": None},
              f"the fallback channel failed: {results['plain']}")
        check(not results["name"]["ok"] and "was not found" in results["name"]["error"],
              f"a NUL in the command name: {results['name']}")
        check(not results["body"]["ok"] and "NUL" in results["body"]["error"],
              f"a NUL in the body: {results['body']}")
