#!/usr/bin/python3
"""The table of end-to-end scenarios: the real program in the sandbox (sandbox.sh), one scenario
per run. CTest registers one test per line of the table (scenarios.py --list).
    scenarios.py <scenario>
Needs TAVIK_BINARY (the program), TAVIK_STEPPED_BINARY (the program with the stepped clock),
TAVIK_BUILD_DIR (for the install and package scenarios) and, optionally, TAVIK_E2E_ARTIFACTS
(screenshots and logs)."""
import os
import pathlib
import sys
from dataclasses import dataclass

import boundary_scenarios as boundary
import confined_scenarios as confined
import core_scenarios as core
import feature_scenarios as feature
import file_scenarios as files
import instance_scenarios as instance
import navigation_scenarios as navigation
import platform_scenarios as platform
import startup_scenarios as startup
from harness import Failure

HERE = pathlib.Path(__file__).resolve().parent


@dataclass(frozen=True)
class Scenario:
    run: object
    # Names that resolve to 127.0.0.1 in the sandbox; the cloud host's by default.
    hosts: tuple = ("tavik.app",)
    timeout: int = 180


SCENARIOS = {
    # The program's start: the bootstrap page, the grant check, the second start.
    "bootstrap_offline": Scenario(startup.bootstrap_offline, ("tavik.app", "tavik.corp")),
    "bootstrap_company_loopback": Scenario(lambda: startup.bootstrap_company_server("127.0.0.1"),
                                           ("tavik.app", "tavik.corp")),
    "bootstrap_company_host_name": Scenario(lambda: startup.bootstrap_company_server("tavik.corp"),
                                            ("tavik.app", "tavik.corp")),
    "bootstrap_form": Scenario(startup.bootstrap_form, ("tavik.app", "tavik.corp")),
    "page_process_death": Scenario(startup.page_process_death, ("tavik.app", "tavik.corp")),
    "grant_checks": Scenario(startup.grant_checks, ("tavik.app", "tavik.corp")),
    "grant_refused_port": Scenario(startup.grant_refused_port, ("tavik.app", "tavik.corp")),
    "busy_page_recovery": Scenario(startup.busy_page_recovery),
    "second_instance": Scenario(startup.second_instance, ("tavik.app", "tavik.corp")),
    # The core: the company server's life, links leaving window "main", desktop effects.
    "core_company_server_lifecycle": Scenario(core.company_server_lifecycle),
    "core_links_leave_the_window": Scenario(core.links_leave_the_window),
    "core_desktop_commands": Scenario(core.desktop_commands),
    # The features: the watchdog, zoom, the menu's items, the preview window, downloads.
    "watchdog_reload": Scenario(feature.watchdog_reload),
    "zoom_accelerators": Scenario(feature.zoom_accelerators),
    "zoom_restored": Scenario(feature.zoom_restored),
    "preview_window": Scenario(feature.preview_window),
    "downloads": Scenario(feature.downloads),
    "menu_reload_and_server_switch": Scenario(feature.menu_reload_and_server_switch),
    # The single instance: unresponsive running instances, lock folders not private to the user.
    "instance_unresponsive": Scenario(instance.instance_unresponsive),
    "instance_folders": Scenario(instance.instance_folders),
    # The page processes' sandbox: attaching a file through the chooser, downloads.
    "attach_and_download": Scenario(confined.attach_and_download),
    # Odd files: FIFOs and too large a placement as state files, downloads needing care.
    "state_files_fifo": Scenario(files.state_files_fifo),
    "window_state_clamped": Scenario(files.window_state_clamped),
    "download_names": Scenario(files.download_names),
    # The program as a desktop installs it: a prefix install and the Debian package.
    "installed_desktop_entry": Scenario(platform.installed_desktop_entry, timeout=240),
    "debian_package": Scenario(platform.debian_package, timeout=240),
    # The engine boundary: no framed local page, no network document on the local host name
    # taken for a local page, page input bounded before it is used.
    "frame_local_pages": Scenario(boundary.frame_local_pages),
    "frame_network_local_origin": Scenario(boundary.frame_network_local_origin),
    "bounded_input": Scenario(boundary.bounded_input),
    "refused_large_body": Scenario(boundary.refused_large_body),
    "fallback_nul": Scenario(boundary.fallback_nul),
}

# Navigations of window "main" from the shared table of navigation cases, one program per run of
# cases: a refused server on 127.0.0.2, the company server on another site, a server on port 80
# for the local origin's network name.
SCENARIOS.update({
    f"navigation_cases_{indexes[0]}": Scenario(navigation.navigation_session(indexes),
                                              ("tavik.corp", "tavik.localhost"))
    for indexes in navigation.sessions()})


def main(arguments):
    if arguments == ["--list"]:
        for name, scenario in SCENARIOS.items():
            print(name, scenario.timeout)
        return 0
    if len(arguments) != 1 or arguments[0] not in SCENARIOS:
        print("usage: scenarios.py --list|" + "|".join(SCENARIOS), file=sys.stderr)
        return 2
    name = arguments[0]
    scenario = SCENARIOS[name]
    if not os.environ.get("TAVIK_IN_SANDBOX"):
        hosts = [word for host in scenario.hosts for word in ("--host", host)]
        os.execv(HERE / "sandbox.sh", [str(HERE / "sandbox.sh"), *hosts, "--", sys.executable,
                                        str(HERE / "scenarios.py"), name])
    try:
        scenario.run()
    except (Failure, TimeoutError) as error:
        print(f"FAILED {name}: {error}", file=sys.stderr)
        return 1
    print(f"passed {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
