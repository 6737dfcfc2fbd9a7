// Start-up: the development address, the home address, window "main", later starts, and the
// start-up failures that end the process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/modules/dialogs/dialogs.h"
#include "platform/runtime/app_builder.h"
#include "platform/runtime/local_origin.h"
#include "platform/runtime/window.h"
#include "src/downloads.h"
#include "src/home.h"
#include "src/liveness.h"
#include "src/setup_shell.h"
#include "tests/shell/shell_fixture.h"

namespace tavik {
namespace {

using test::ShellFixture;

TEST(DevAddress, ReadFromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> address;  // none: no development address
    std::string host;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      // Unset, and set to nothing, are the same.
      {std::nullopt, std::nullopt, "", std::nullopt},
      {"", std::nullopt, "", std::nullopt},
      // Spaces around are ignored; a missing path becomes "/"; the explicit port is kept.
      {"  http://127.0.0.1:5173  ", "http://127.0.0.1:5173/", "127.0.0.1", 5173},
      // No port and port 80 written out both give port 80.
      {"http://localhost", "http://localhost/", "localhost", 80},
      {"http://localhost:80/app?x=1#y", "http://localhost/app?x=1#y", "localhost", 80},
      // A scheme cannot begin with a digit: not an address.
      {"127.0.0.1:8080", std::nullopt, "", std::nullopt},
      // A host name and a port read as a scheme with an opaque path: no host, no port.
      {"localhost:8080", "localhost:8080", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    const auto address = read_dev_address([&](std::string_view name) -> std::optional<std::string> {
      EXPECT_EQ(name, "TAVIK_DEV_URL");
      return c.value;
    });
    ASSERT_EQ(address.has_value(), c.address.has_value());
    if (!address) continue;
    EXPECT_EQ(address->href(), *c.address);
    EXPECT_EQ(dev_origin(*address), (DevOrigin{c.host, c.port}));
  }
}

TEST(FixedAddresses, AgreeWithThePlatformAndTheDescriptor) {
  // The platform serves the bootstrap page on the local host it derives from the product name.
  EXPECT_EQ(LOCAL_PAGE_HOST, platform::local_host_name("Tavik"));
  EXPECT_EQ(local_page_address().href(), LOCAL_PAGE_URL);
  EXPECT_EQ(local_page_address("server=1").href(), "http://tavik.localhost/index.html?server=1");
  EXPECT_EQ(cloud_app_address().href(), CLOUD_APP_URL);
}

// Where window "main" starts and what HomeUrl and CustomServer hold after the setup hook.
TEST(SetupShell, StartAddressHomeAndServer) {
  struct Case {
    const char* what;
    std::optional<std::string> dev_url;
    std::optional<std::string> server_file;
    std::string start;
    std::string home;
    std::string server;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, "http://tavik.localhost/index.html",
       "https://tavik.app/app", ""},
      {"empty development address", "", std::nullopt, "http://tavik.localhost/index.html",
       "https://tavik.app/app", ""},
      {"development address and server", " http://127.0.0.1:5173/dev?x#y ",
       "https://corp.example.com/", "http://127.0.0.1:5173/dev?x#y",
       "http://127.0.0.1:5173/dev?x#y", "https://corp.example.com/"},
      {"server over http with a port", std::nullopt, "http://10.0.0.5:8080/",
       "http://tavik.localhost/index.html", "http://10.0.0.5:8080/app", "http://10.0.0.5:8080/"},
      {"server with a line end and spaces", std::nullopt, "  https://corp.example.com/\n",
       "http://tavik.localhost/index.html", "https://corp.example.com/app",
       "https://corp.example.com/"},
      {"server that is no address", std::nullopt, "not an address at all",
       "http://tavik.localhost/index.html", "https://tavik.app/app", ""},
      {"server with another scheme", std::nullopt, "ftp://corp.example.com/",
       "http://tavik.localhost/index.html", "https://tavik.app/app", ""},
      {"unparsable development address", "127.0.0.1:8080", std::nullopt,
       "http://tavik.localhost/index.html", "https://tavik.app/app", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellFixture shell;
    if (c.dev_url) shell.environment()["TAVIK_DEV_URL"] = *c.dev_url;
    if (c.server_file) shell.write_server_file(*c.server_file);
    shell.start();
    const auto main = shell.backend().window("main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->settings.start_address.href(), c.start);
    EXPECT_EQ(shell.home(), c.home);
    EXPECT_EQ(shell.server(), c.server);
    // The start address passes window main's own filter.
    EXPECT_TRUE(main->settings.navigation_filter.decide(main->settings.start_address));
    // The file is never repaired or removed at start.
    EXPECT_EQ(shell.read_server_file(), c.server_file);
  }
}

TEST(SetupShell, RestoredServerIsGrantedBeforeAnyPageRuns) {
  ShellFixture shell;
  shell.write_server_file("https://corp.example.com:8443/");
  shell.start();
  EXPECT_EQ(ShellFixture::answer_text(
                *shell.call("get_server", {}, "main", "https://corp.example.com:8443")),
            "\"https://corp.example.com:8443\"");
  // Another port of the same host is another origin, and not granted.
  EXPECT_THAT(
      ShellFixture::answer_text(*shell.call("get_server", {}, "main", "https://corp.example.com")),
      testing::StartsWith("rejected: "));
}

TEST(SetupShell, MainWindowSettings) {
  ShellFixture shell;
  shell.start();
  const auto windows = shell.backend().windows();
  ASSERT_EQ(windows.size(), 1u);
  const platform::WebViewWindowSettings& settings = windows[0].settings;
  EXPECT_EQ(settings.label, "main");
  EXPECT_EQ(settings.title, "타빅");
  EXPECT_EQ(settings.user_agent,
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0");
  EXPECT_EQ(settings.user_agent->size(), 125u);
  EXPECT_EQ(settings.inner_size, (platform::LogicalSize{1360, 860}));
  EXPECT_EQ(settings.min_inner_size, (platform::LogicalSize{720, 480}));
  EXPECT_FALSE(settings.max_inner_size);
  EXPECT_EQ(settings.window_background, (platform::Rgba{26, 29, 33, 255}));
  EXPECT_EQ(settings.view_background, (platform::Rgba{26, 29, 33, 255}));
  EXPECT_FALSE(settings.platform_drag_drop);
  EXPECT_TRUE(settings.navigation_filter);
  EXPECT_TRUE(settings.download_handler);
}

TEST(SetupShell, StateRightAfterStartUp) {
  ShellFixture shell;
  shell.start();
  const auto pending = platform::find_shared_state<PendingDownload>(shell.app());
  ASSERT_TRUE(pending);
  EXPECT_FALSE(platform::copy_shared_value(pending->announced_name));
  EXPECT_EQ(shell.server(), "");
  const auto liveness = platform::find_shared_state<Liveness>(shell.app());
  ASSERT_TRUE(liveness);
  EXPECT_FALSE(platform::copy_shared_value(liveness->answered_once));
}

TEST(SecondInstance, BringsMainForwardAndIgnoresItsArguments) {
  ShellFixture shell;
  shell.start();
  shell.backend().set_window_iconic("main", true);
  shell.backend().start_second_instance({"https://example.com/", "/tmp/file.txt"}, "/tmp");
  shell.backend().run_ui_tasks();
  const auto main = shell.backend().window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->reveals, 1);
  EXPECT_EQ(main->restores, 1);
  EXPECT_EQ(main->fronts, 1);
  EXPECT_TRUE(main->loads.empty());
  EXPECT_TRUE(shell.backend().opened_addresses().empty());
}

TEST(SecondInstance, NothingWithoutMainAndPreviewIsNeverTouched) {
  ShellFixture shell;
  // Before the setup hook has opened "main".
  shell.backend().start_second_instance({}, "/");
  shell.backend().run_ui_tasks();
  EXPECT_TRUE(shell.backend().windows().empty());

  // After "main" was closed while "preview" stays open.
  shell.start();
  platform::PreviewWindowSettings preview;
  preview.label = "preview";
  preview.start_address = cloud_app_address();
  ASSERT_TRUE(platform::create_preview_window(shell.app(), preview));
  shell.backend().close_window("main");
  shell.backend().start_second_instance({}, "/");
  shell.backend().run_ui_tasks();
  const auto record = shell.backend().window("preview");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->reveals + record->restores + record->fronts, 0);
}

class StartUpFailure : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartUpFailure, MainWindowThatCannotBeBuiltEndsTheProcess) {
  EXPECT_EXIT(
      {
        ShellFixture shell;
        shell.backend().set_window_failing("main", true);
        (void)platform::drive_event_loop(shell.app());
      },
      testing::ExitedWithCode(101), "cannot be created");
}

TEST_F(StartUpFailure, ApplicationThatCannotBeBuiltEndsTheProcess) {
  EXPECT_EXIT(
      {
        auto backend = std::make_shared<platform::testing::MemoryBackend>();
        platform::AppBuilder builder = platform::create_app_builder(backend);
        assemble_shell(builder, ShellEnvironment{});
        // A module attached twice is refused by the build.
        platform::attach_shell_module(builder, platform::replace_page_dialogs());
        (void)build_application(std::move(builder), build_app_descriptor(embedded_asset_table()));
      },
      testing::ExitedWithCode(101), "타빅 데스크톱을 시작하지 못했어요: ");
}

TEST(PageConsole, SetInTheEnvironmentWritesPagesConsolesToStandardOutput) {
  struct Case {
    std::optional<std::string> value;
    bool on_stdout;
  };
  // Any value turns it on, the empty one included; unset leaves the console where it was.
  const Case cases[] = {{std::nullopt, false}, {"", true}, {"1", true}};
  for (const Case& c : cases) {
    platform::AppBuilder builder =
        platform::create_app_builder(std::make_shared<platform::testing::MemoryBackend>());
    ShellEnvironment outside;
    outside.environment = [&c](std::string_view name) {
      return name == PAGE_CONSOLE_VARIABLE ? c.value : std::nullopt;
    };
    assemble_shell(builder, std::move(outside));
    EXPECT_EQ(builder.page_console_on_stdout, c.on_stdout) << c.value.value_or("(unset)");
  }
}

// The shell's windows hold the application weakly: letting go of the last handle ends the
// application with its backend and windows.
TEST(ShellShutdown, ApplicationEndsWithItsLastHandle) {
  auto shell = std::make_unique<ShellFixture>();
  shell->start();
  ASSERT_TRUE(platform::find_window_by_label(shell->app(), "main"));
  const platform::WeakAppHandle weak = platform::weak_app_handle(shell->app());
  shell.reset();
  EXPECT_FALSE(platform::lock_app_handle(weak));
}

TEST(DescriptorThread, BuildsTheDescriptorOnce) {
  const platform::AppDescriptor descriptor = build_descriptor_on_thread();
  EXPECT_EQ(descriptor.app_settings.app_identifier, "app.tavik.desktop");
  ASSERT_TRUE(descriptor.asset_table);
}

}  // namespace
}  // namespace tavik
