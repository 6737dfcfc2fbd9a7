"""The program as a desktop installs it: an install into a temporary prefix and the Debian
package, both made from the build tree named by TAVIK_BUILD_DIR."""
import configparser
import json
import os
import pathlib
import subprocess
import sys

from harness import APP_IDENTIFIER, Session, NotificationDaemon, check, wait_until

ENTRY_ID = APP_IDENTIFIER + ".desktop"
NOTICE_PAGE = "http://127.0.0.1:8899/core_desktop.html"
BUILD = pathlib.Path(os.environ.get("TAVIK_BUILD_DIR", "."))


def read_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


def window_class(window):
    """The two words of the window's WM_CLASS: instance name and class."""
    out = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True, text=True,
                         check=True).stdout
    return [word.strip().strip('"') for word in out.split("=", 1)[1].split(",")]


def wait_for_extension_loaded(prefix):
    """Waits until a process (the engine's page process) has mapped the web extension installed
    under `prefix`: the program found it relative to its own executable."""
    folder = str(prefix / "lib/tavik/web-extensions") + "/"

    def mapped():
        for maps in pathlib.Path("/proc").glob("[0-9]*/maps"):
            try:
                if folder in maps.read_text(errors="replace"):
                    return True
            except OSError:
                continue
        return False

    wait_until(mapped, 60, f"a page process to load the web extension from {folder}")


def what_the_desktop_finds(env):
    """The entry and icon the desktop's own look-ups find with the given XDG folders."""
    script = ("import json, gi\n"
              "gi.require_version('Gtk', '3.0')\n"
              "from gi.repository import Gio, Gtk\n"
              f"info = Gio.DesktopAppInfo.new('{ENTRY_ID}')\n"
              f"icon = Gtk.IconTheme.get_default().lookup_icon('{APP_IDENTIFIER}', 256, 0)\n"
              "print(json.dumps({'file': info.get_filename() if info else None,\n"
              "  'name': info.get_name() if info else None,\n"
              "  'icon': icon.get_filename() if icon else None}))\n")
    out = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True)
    check(out.returncode == 0, f"the desktop look-up failed: {out.stderr}")
    return json.loads(out.stdout)


def installed_desktop_entry():
    """Installed into a temporary prefix, the program loads its web extension from there, its
    windows carry the class its desktop entry names, its notices name that entry, and the desktop
    finds the entry and icon there."""
    with Session("installed_desktop_entry") as s:
        stage = s.root / "stage"
        subprocess.run(["cmake", "--install", str(BUILD), "--prefix", "/usr"], check=True,
                       env=dict(os.environ, DESTDIR=str(stage)), stdout=subprocess.DEVNULL)
        usr = stage / "usr"
        entry_path = usr / "share/applications" / ENTRY_ID
        expected = [usr / "bin/tavik", entry_path,
                    usr / "share/metainfo" / f"{APP_IDENTIFIER}.metainfo.xml"]
        expected += [usr / f"share/icons/hicolor/{size}/apps/{APP_IDENTIFIER}.png"
                     for size in ("32x32", "128x128", "128x128@2", "256x256")]
        missing = [str(p.relative_to(stage)) for p in expected if not p.is_file()]
        check(not missing, f"not installed: {missing}")
        built_extensions = sorted(p.name for p in (BUILD / "lib/tavik/web-extensions").glob("*.so"))
        installed_extensions = sorted(p.name for p in (usr / "lib/tavik/web-extensions").glob("*.so"))
        check(installed_extensions == built_extensions and built_extensions,
              f"web extensions installed {installed_extensions}, built {built_extensions}")

        entry = read_entry(entry_path)
        # The prefix as the desktop sees an installed program: its data and its bin folder.
        s.env["XDG_DATA_DIRS"] = f"{usr / 'share'}:/usr/share"
        s.env["PATH"] = f"{usr / 'bin'}:{s.env['PATH']}"
        found = what_the_desktop_finds(s.env)
        check(found["file"] == str(entry_path) and found["name"] == entry["Name"],
              f"the desktop found the entry {found}")
        check(found["icon"] and found["icon"].startswith(str(usr)), f"the desktop found the icon {found}")

        notices = NotificationDaemon()
        app = s.serve(8899)
        os.environ["TAVIK_INSTALLED_BINARY"] = str(usr / "bin/tavik")
        s.start(dev_url=NOTICE_PAGE, binary_variable="TAVIK_INSTALLED_BINARY")
        window = s.window()
        wait_for_extension_loaded(usr)
        check(window_class(window) == [entry["StartupWMClass"]] * 2,
              f"window class {window_class(window)}, entry {entry['StartupWMClass']}")
        check(app.wait_report("notify", 60)["ok"], "notify_msg failed")
        wait_until(lambda: notices.received(), 20, "the notice")
        hints = notices.received()[0]["hints"]
        check(hints.get("desktop-entry") == entry_path.stem,
              f"the notice's desktop-entry hint is {hints.get('desktop-entry')!r}")


def debian_package():
    """The Debian package holds the install, depends on what the binaries link and on libcurl,
    and the program unpacked from it starts headless with the web extension unpacked beside it."""
    with Session("debian_package") as s:
        out = s.root / "package"
        subprocess.run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"),
                        "-B", str(out)], check=True, stdout=subprocess.DEVNULL)
        packages = list(out.glob("*.deb"))
        check(len(packages) == 1, f"packages made: {packages}")
        package = str(packages[0])
        fields = {key: subprocess.run(["dpkg-deb", "-f", package, key], capture_output=True,
                                      text=True, check=True).stdout.strip()
                  for key in ("Package", "Version", "Depends")}
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        check(fields["Package"] == "tavik-desktop" and fields["Version"] == "0.1.8",
              f"package fields {fields}")
        for library in ("libcurl4", "libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"):
            check(library in depends, f"{library} missing from Depends: {fields['Depends']}")

        root = s.root / "unpacked"
        subprocess.run(["dpkg-deb", "-x", package, str(root)], check=True)
        for path in ("usr/bin/tavik", "usr/lib/tavik/web-extensions/libtavik_web_extension.so",
                     f"usr/share/applications/{ENTRY_ID}",
                     f"usr/share/metainfo/{APP_IDENTIFIER}.metainfo.xml"):
            check((root / path).is_file(), f"{path} is not in the package")
        os.environ["TAVIK_UNPACKED_BINARY"] = str(root / "usr/bin/tavik")
        process = s.start(binary_variable="TAVIK_UNPACKED_BINARY")
        s.window()
        wait_for_extension_loaded(root / "usr")
        check(process.poll() is None, "the unpacked program ended")
