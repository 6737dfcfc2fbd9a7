// Assembly, the startup hook, the event loop and the events the backend delivers.
#include "platform/runtime/command_request.h"
#include "platform/runtime/marshal.h"
#include "platform/runtime/window.h"
#include "runtime_fixture.h"

namespace platform::testing {
namespace {

// Builds a ShellModule with only its name set. Tests use it to reach the name checks, and set
// hooks on it themselves.
ShellModule named_module(const char* name) {
  ShellModule module;
  module.name = name;
  return module;
}

TEST(Lifecycle, StartupHookRunsOnceWhenTheLoopIsReady) {
  RuntimeApp runtime;
  int runs = 0;
  // The hook runs inside drive_event_loop, not at assembly: runs is still 0 after assemble and
  // becomes 1 once the loop starts. The window the hook creates is the one the backend then
  // reports.
  install_startup_hook(runtime.builder, [&](const AppHandle& app) -> Result<void> {
    ++runs;
    // At hook time no window exists yet, because nothing has created one.
    EXPECT_FALSE(find_window_by_label(app, "main"));  // no window before the hook
    WebViewWindowSettings settings;
    settings.label = "main";
    settings.title = "t";
    settings.start_address = parse_address(TEST_LOCAL_PAGE).value();
    auto window = create_main_view_window(app, std::move(settings));
    // An error from window creation becomes the hook's error, and the next test shows that such an
    // error ends the process.
    if (!window) return window.error();
    return {};
  });
  runtime.assemble();
  EXPECT_EQ(runs, 0);
  // The in-memory loop returns 0 here, so the test can go on after it and inspect what the hook
  // did.
  EXPECT_EQ(drive_event_loop(runtime.app), 0);
  EXPECT_EQ(runs, 1);
  auto main = runtime.backend->window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->settings.title, "t");
  EXPECT_EQ(main->current_address, TEST_LOCAL_PAGE);
}

TEST(Lifecycle, StartupHookErrorIsFatal) {
  // Death tests run the body in a child process. The threadsafe style re-runs the test binary for
  // that child, so threads started earlier by the runtime do not upset it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A hook that returns an error ends the process with exit code 101. The hook's text is written
  // out, and the matcher looks for it in the child's stderr.
  EXPECT_EXIT(
      {
        RuntimeApp runtime;
        install_startup_hook(runtime.builder,
                             [](const AppHandle&) -> Result<void> { return Error{"no window"}; });
        runtime.assemble();
        (void)drive_event_loop(runtime.app);
      },
      ::testing::ExitedWithCode(101), "no window");
}

// Each reserved name fails assembly on its own. So do two modules with the same unreserved name.
// assemble_application is called directly so the test can look at its Result instead of using the
// fixture's assemble.
TEST(Lifecycle, ReservedOrRepeatedModuleNamesFailTheBuild) {
  for (const char* name : {"window", "core", "menu"}) {
    RuntimeApp runtime;
    attach_shell_module(runtime.builder, named_module(name));
    auto built = assemble_application(std::move(runtime.builder), make_test_descriptor({}));
    EXPECT_FALSE(built.ok()) << name;
  }
  RuntimeApp runtime;
  attach_shell_module(runtime.builder, named_module("x"));
  attach_shell_module(runtime.builder, named_module("x"));
  EXPECT_FALSE(assemble_application(std::move(runtime.builder), make_test_descriptor({})).ok());
}

TEST(Lifecycle, WindowLabelsAreUniqueAndLookedUpEachTime) {
  RuntimeApp runtime;
  runtime.assemble();
  runtime.open_window("main");
  WebViewWindowSettings again;
  again.label = "main";
  again.start_address = parse_address(TEST_LOCAL_PAGE).value();
  // While the first "main" window is open, a second window with that label is refused.
  EXPECT_FALSE(create_main_view_window(runtime.app, std::move(again)).ok());
  // The settings are given in order as label, start address, title and inner size. The checks
  // below show that the size reaches the backend and that a preview window gets no navigation
  // filter.
  auto preview = create_preview_window(
      runtime.app,
      {"preview", parse_address("https://a.example/x").value(), "미리보기", {980, 740}});
  ASSERT_TRUE(preview.ok());
  EXPECT_EQ(runtime.backend->window("preview")->settings.inner_size, (LogicalSize{980, 740}));
  EXPECT_FALSE(runtime.backend->window("preview")->settings.navigation_filter);
  // Once the backend has closed the window, looking up its label finds nothing, and the label can
  // be used again for a new window.
  runtime.backend->close_window("preview");
  EXPECT_FALSE(find_window_by_label(runtime.app, "preview"));
  EXPECT_TRUE(create_preview_window(
                  runtime.app, {"preview", parse_address("https://b.example").value(), "p", {1, 1}})
                  .ok());
}

TEST(Lifecycle, WindowAndMenuEventsReachTheirHandlers) {
  RuntimeApp runtime;
  std::vector<std::string> events;
  install_window_event_handler(runtime.builder, [&](const Window& window, const WindowEvent& e) {
    // Each event is recorded with its kind as a number, so focus_gained appears as "main:0" in the
    // expected list.
    events.push_back(window.label + ":" + std::to_string(static_cast<int>(e.kind)));
  });
  install_menu_event_handler(runtime.builder, [&](const AppHandle&, std::string_view id) {
    events.push_back("menu:" + std::string(id));
  });
  runtime.assemble();
  runtime.open_window("main");
  runtime.backend->send_window_event("main", WindowEventKind::focus_gained);
  runtime.backend->activate_menu_item("zoom_in");
  // Both handlers ran while the backend delivered the events, in delivery order.
  EXPECT_EQ(events, (std::vector<std::string>{"main:0", "menu:zoom_in"}));
}

TEST(Lifecycle, NavigationFilterAndDownloadHandlerAreCalledByTheBackend) {
  RuntimeApp runtime;
  runtime.assemble();
  std::vector<std::string> asked;
  std::vector<std::string> finished;
  WebViewWindowSettings settings;
  settings.label = "main";
  settings.start_address = parse_address(TEST_LOCAL_PAGE).value();
  // The filter records every target it is asked about and admits only the host allowed.example.
  // The empty braces are the NavigationFilter's second member.
  install_navigation_filter(settings, NavigationFilter{[&](const ParsedAddress& target) {
                                                         asked.emplace_back(target.href());
                                                         return target.hostname() ==
                                                                "allowed.example";
                                                       },
                                                       {}});
  // The handler is called at three stages. At started no destination is known yet. At destination
  // it chooses the path by writing event.destination. At the last stage it records the outcome.
  // Returning true lets the download go on at each stage.
  install_download_handler(settings, [&](DownloadEvent& event) {
    if (event.stage == DownloadStage::started) {
      EXPECT_TRUE(event.destination.empty());  // nothing is known before the response
    } else if (event.stage == DownloadStage::destination) {
      event.destination = "/downloads/chosen.pdf";
    } else {
      finished.push_back(event.destination.string() + (event.success ? " ok" : " failed"));
    }
    return true;
  });
  auto main = create_main_view_window(runtime.app, std::move(settings));
  ASSERT_TRUE(main.ok());

  EXPECT_TRUE(runtime.backend->navigate("main", "https://allowed.example/app"));
  // The refused navigation leaves the current address where the allowed one put it, as the next
  // check shows.
  EXPECT_FALSE(runtime.backend->navigate("main", "https://other.example/"));
  EXPECT_EQ(runtime.backend->window("main")->current_address, "https://allowed.example/app");
  // load_address goes through the filter too, as the engine's navigations do.
  ASSERT_TRUE(load_address(*main, parse_address("https://other.example/x").value()).ok());
  // load_address only queues the load for the UI thread. After run_ui_tasks has run it, the filter
  // has been asked about the target and the backend's load list ends with it.
  runtime.backend->run_ui_tasks();
  EXPECT_EQ(asked.back(), "https://other.example/x");
  EXPECT_EQ(runtime.backend->window("main")->loads.back(), "https://other.example/x");

  // start_download hands back whether to go on, and the event as the handler left it, with the
  // destination it chose.
  auto [go_on, event] =
      runtime.backend->start_download("main", "https://allowed.example/f.pdf", "f.pdf");
  EXPECT_TRUE(go_on);
  EXPECT_EQ(event.destination, "/downloads/chosen.pdf");
  runtime.backend->finish_download("main", "https://allowed.example/f.pdf", event.destination,
                                   true);
  EXPECT_EQ(finished, std::vector<std::string>{"/downloads/chosen.pdf ok"});
}

TEST(Lifecycle, RelaunchAndExitEndTheLoop) {
  RuntimeApp runtime;
  runtime.assemble();
  // With this setting the loop no longer returns when it is idle, so only the posted relaunch can
  // end it. The task runs on the UI thread inside the loop, the loop returns 0 and one relaunch
  // request is counted.
  runtime.backend->set_loop_returns_when_idle(false);
  ASSERT_TRUE(post_to_ui(runtime.app, [&] { relaunch_application(runtime.app); }));
  EXPECT_EQ(drive_event_loop(runtime.app), 0);
  EXPECT_EQ(runtime.backend->relaunch_requests(), 1);
}

// The program's end in order: the loop (which runs the exit hooks), then the windows, then the
// application and its backend with the last handle. The windows' stored handlers hold the
// application weakly, as the shell's do, so nothing keeps the circle alive; under
// AddressSanitizer this also shows that nothing leaks or is used after it has gone.
TEST(Lifecycle, ShutDownInOrderFreesTheApplicationAndItsBackend) {
  RuntimeApp runtime;
  std::vector<std::string> steps;
  ShellModule recorder = named_module("recorder");
  // on_exit marks that the exit hooks ran. on_window_event records only destroyed events, so the
  // list shows when each window closed.
  recorder.on_exit = [&](const AppHandle&) { steps.push_back("exit hooks"); };
  recorder.on_window_event = [&](const Window& window, const WindowEvent& event) {
    if (event.kind == WindowEventKind::destroyed) steps.push_back("closed " + window.label);
  };
  attach_shell_module(runtime.builder, std::move(recorder));
  runtime.assemble();
  const WeakAppHandle weak = weak_app_handle(runtime.app);
  WebViewWindowSettings settings;
  settings.label = "main";
  settings.start_address = parse_address(TEST_LOCAL_PAGE).value();
  // The filter and the download handler capture only the weak handle. A strong handle stored in a
  // window would keep the application alive from its own window.
  settings.navigation_filter.decide = [weak](const ParsedAddress&) {
    return static_cast<bool>(lock_app_handle(weak));
  };
  settings.download_handler = [weak](DownloadEvent&) {
    return static_cast<bool>(lock_app_handle(weak));
  };
  ASSERT_TRUE(create_main_view_window(runtime.app, std::move(settings)));
  (void)runtime.open_window("preview");

  // Ending the loop runs the exit hooks but does not close the windows yet, so only one step is
  // recorded.
  EXPECT_EQ(drive_event_loop(runtime.app), 0);
  EXPECT_EQ(steps, std::vector<std::string>{"exit hooks"});
  // The weak pointer watches the backend without keeping it alive. Dropping the fixture's strong
  // pointer leaves the application holding the last reference, so shut_down_application is what
  // frees it.
  const std::weak_ptr<MemoryBackend> backend = runtime.backend;
  runtime.backend.reset();
  shut_down_application(std::move(runtime.app));
  // The exit hooks ran once in all.
  EXPECT_EQ(steps, (std::vector<std::string>{"exit hooks", "closed main", "closed preview"}));
  // After shutdown the weak application handle no longer locks, and the backend has been freed.
  EXPECT_FALSE(lock_app_handle(weak));
  EXPECT_TRUE(backend.expired());
}

}  // namespace
}  // namespace platform::testing
