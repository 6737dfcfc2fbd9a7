"""Scenarios of the shell's core: the company server over its whole life (saved from the
bootstrap form, restored after a restart, forgotten again), links that leave the window and the
commands with effects on the desktop."""
from harness import LOOPBACK_ORIGIN, NotificationDaemon, Session, accept_connections, check, wait_until
from startup_scenarios import save_server_from_form


def stop(process):
    process.terminate()
    process.wait(10)


def company_server_lifecycle():
    """The form saves the server, a restart restores it, clear_server forgets it."""
    with Session("core_company_server") as s:
        server = s.serve(8899)
        # Saved from the form, typed as a user types it: spaces around and a trailing "/" are
        # the page's and the shell's to drop.
        stop(save_server_from_form(s, server, " http://127.0.0.1:8899/ "))

        # Restored at the next start: the bootstrap page asks get_server and opens its /app.
        second = s.start(label="restart")
        server.wait_requests("/app", 2, 40)
        wait_until(lambda: len([1 for k, _ in server.reports if k == "app_get_server"]) >= 2, 20,
                   "the restored page's get_server")
        reports = [v for k, v in server.reports if k == "app_get_server"]
        check(reports[-1] == {"ok": True, "value": LOOPBACK_ORIGIN},
              f"after the restart get_server answered {reports[-1]}")
        stop(second)

        # Forgotten again: the file goes and window "main" is sent to the cloud application
        # (its host resolves to loopback here; the https port takes the connection and drops it).
        cloud = accept_connections(443)
        s.start(dev_url=LOOPBACK_ORIGIN + "/core_clear.html", label="clear")
        check(server.wait_report("clear_before", 30) == LOOPBACK_ORIGIN,
              "the remembered server was not restored before clearing")
        # clear_server sends window "main" away before it answers, so the page may be gone
        # before it can report the answer: the file and the navigation are what must hold.
        wait_until(lambda: not (s.data_folder / "server").exists(), 20,
                   "the server file to be removed")
        wait_until(lambda: cloud() >= 1, 20, "window main to go to the cloud application")
        answers = [v for k, v in server.reports if k == "clear_server"]
        check(all(a == {"ok": True, "value": None} for a in answers),
              f"clear_server answered {answers}")


def links_leave_the_window():
    """Plain links to an outside https address and to a mail address: refused in window "main"
    and handed to the system's handlers."""
    with Session("core_links") as s:
        server = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/core_links.html")
        server.wait_report("links_start", 30)
        expected = ["https://example.com/elsewhere?from=links",
                    "mailto:someone@example.com?subject=hi"]
        for flag, address in zip(("outside_handed", "mail_handed"), expected):
            s.wait_opened(address, 20, "a plain link")
            server.set_flag(flag)
        check(s.opened() == expected, f"handed to the system: {s.opened()}")
        check(server.wait_report("links_stayed", 20) == LOOPBACK_ORIGIN + "/core_links.html",
              "the window left its page")


def first_icon(numbers):
    """The first image of a _NET_WM_ICON: (width, height, ARGB pixels row by row)."""
    width, height = numbers[0], numbers[1]
    return width, height, numbers[2:2 + width * height]


def argb(pixel):
    return (pixel >> 24) & 0xFF, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF


def desktop_commands():
    """notify_msg reaches the notification service with the page's texts, open_external hands
    web and mail addresses to the system opener and nothing else, and set_badge puts a dot in the
    lower right corner of the window icon and takes it away again."""
    with Session("core_desktop") as s:
        # The opener also takes ftp addresses here, so one handed over would be seen.
        entry = s.home / ".local/share/applications/tavik-e2e-opener.desktop"
        entry.write_text(entry.read_text().replace("x-scheme-handler/mailto;",
                                                   "x-scheme-handler/mailto;x-scheme-handler/ftp;"))
        with open(s.home / ".config/mimeapps.list", "a") as defaults:
            defaults.write("x-scheme-handler/ftp=tavik-e2e-opener.desktop\n")
        notices = NotificationDaemon()
        app = s.serve(8899)
        s.start(dev_url=LOOPBACK_ORIGIN + "/core_desktop.html")
        window = s.window()

        for key in ("notify", "notify_empty"):
            answer = app.wait_report(key, 60)
            check(answer == {"ok": True, "value": None}, f"notify_msg ({key}) answered {answer}")
        expected = [("새 메시지 도착", "회의가 곧 시작됩니다"), ("본문 없음", "")]
        wait_until(lambda: len(notices.received()) >= 2, 20, "both desktop notices")
        seen = sorted((n["title"], n["body"]) for n in notices.received())
        check(seen == sorted(expected), f"the notification service received {seen}")

        for key in ("external_ftp", "external_https", "external_mailto"):
            answer = app.wait_report(key, 20)
            check(answer == {"ok": True, "value": None}, f"open_external ({key}) answered {answer}")
        wait_until(lambda: len(s.opened()) >= 2, 20, "the system opener to receive the addresses")
        check(s.opened() == ["https://example.com/x?y=1", "mailto:a@example.com"],
              f"handed to the system: {s.opened()}")

        plain = s.icon(window)
        check(len(plain) > 2 and plain[0] * plain[1] + 2 <= len(plain), "no window icon")
        width, height, plain_pixels = first_icon(plain)
        app.set_flag("plain_read")
        check(app.wait_report("badge3", 20) == {"ok": True, "value": None}, "set_badge 3 failed")
        badged = wait_until(lambda: (lambda i: i if i != plain else None)(s.icon(window)), 10,
                            "the badge on the window icon")
        badged_width, badged_height, badged_pixels = first_icon(badged)
        check((badged_width, badged_height) == (width, height), "the icon changed its size")
        # The dot fills a square of a little under half the side in the lower right corner.
        side = max(1, min(width, height) * 7 // 16)
        outside = [i for i in range(width * height)
                   if i % width < width - side or i // width < height - side]
        check(all(badged_pixels[i] == plain_pixels[i] for i in outside),
              "the icon changed outside its lower right corner")
        centre = (height - side // 2 - 1) * width + (width - side // 2 - 1)
        alpha, red, green, blue = argb(badged_pixels[centre])
        check(alpha == 255 and abs(red - 240) <= 8 and abs(green - 82) <= 8 and abs(blue - 61) <= 8,
              f"the corner's middle is not the red dot: {argb(badged_pixels[centre])}")
        check(badged_pixels[centre] != plain_pixels[centre], "the dot is not new")
        app.set_flag("badge_read")
        check(app.wait_report("badge0", 20) == {"ok": True, "value": None}, "set_badge 0 failed")
        wait_until(lambda: s.icon(window) == plain, 10, "the plain window icon again")
