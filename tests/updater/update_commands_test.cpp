// The two update commands on an application of the in-memory backend, reached over the real
// network stack: every failure must become null for update_check and the updater's text for
// update_install, and a newer version is answered, installed and followed by the clean-up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/runtime/app_builder.h"
#include "platform/runtime/update_module.h"
#include "platform/runtime/window.h"
#include "platform/testing/memory_backend.h"
#include "platform/testing/test_app.h"
#include "src/updates.h"
#include "tests/updater/updater_test_support.h"

namespace tavik {
namespace {

struct CommandApp {
  explicit CommandApp(nlohmann::json updater_settings,
                      std::optional<platform::ShellModule> extra_module = std::nullopt) {
    platform::AppBuilder builder = platform::create_app_builder(backend);
    platform::attach_shell_module(builder, platform::enable_update_module());
    if (extra_module) platform::attach_shell_module(builder, std::move(*extra_module));
    platform::AppDescriptor descriptor = platform::testing::make_test_descriptor({});
    descriptor.app_settings.module_settings["updater"] = std::move(updater_settings);
    descriptor.product_identity.display_name = "Product";
    descriptor.product_identity.package_version = {0, 1, 8, "", "7"};
    auto built = platform::assemble_application(std::move(builder), std::move(descriptor));
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().text);
    if (built) app = std::move(built).value();
  }

  // Runs a command body on this thread and gives its answer: the JSON text, or "rejected: …".
  std::string run(const std::function<void(platform::CommandRequest)>& body,
                  const char* command = "update") {
    std::optional<platform::CommandAnswer> answer;
    platform::CommandRequest request;
    request.command = command;
    request.arguments = nlohmann::json::object();
    request.app = platform::share_app_handle(app);
    request.responder = platform::CommandResponder(
        command, [&answer](platform::CommandAnswer given) { answer = std::move(given); });
    body(std::move(request));
    if (!answer) return "unanswered";
    return answer->ok() ? answer->value().dump() : "rejected: " + answer->error().text;
  }

  std::shared_ptr<platform::testing::MemoryBackend> backend =
      std::make_shared<platform::testing::MemoryBackend>();
  platform::AppHandle app;
};

TEST(UpdateCommands, SettingsComeFromTheDescriptor) {
  CommandApp app({{"endpoints", {"https://updates.example/latest.json"}}, {"pubkey", "S0VZ"}});
  const platform::UpdateSettings settings = update_settings_of(app.app);
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{"https://updates.example/latest.json"});
  EXPECT_EQ(settings.public_key, "S0VZ");
  EXPECT_EQ(platform::semantic_version_text(settings.running_version), "0.1.8+7");
  EXPECT_EQ(settings.product_name, "Product");
  EXPECT_EQ(settings.target.installer_kind, INSTALLER_KIND);
  EXPECT_TRUE(settings.hooks.end_process != nullptr);
}

TEST(UpdateCommands, FailuresAnswerNullOrTheUpdaterText) {
  struct Case {
    nlohmann::json settings;
    platform::UpdateFailure failure;
  };
  const Case cases[] = {
      {{{"endpoints", nlohmann::json::array()}, {"pubkey", ""}},
       platform::UpdateFailure::no_endpoint},
      {{{"endpoints", {"http://127.0.0.1:1/latest.json"}}, {"pubkey", ""}},
       platform::UpdateFailure::endpoint_not_https},
      {{{"endpoints", {"https://127.0.0.1:1/latest.json"}}, {"pubkey", ""}},
       platform::UpdateFailure::no_response},
  };
  for (const auto& c : cases) {
    CommandApp app(c.settings);
    EXPECT_EQ(app.run(&update_check, "update_check"), "null") << c.settings.dump();
    EXPECT_TRUE(
        app.run(&update_install, "update_install")
            .starts_with("rejected: " + std::string(platform::update_failure_text(c.failure))))
        << c.settings.dump();
  }
}

// A real HTTPS server on 127.0.0.1 with a CA of this test alone: the commands' success and
// rejection paths as a page sees them, the installer's start and the clean-up before exit recorded
// in place of the system's.
class UpdateCommandsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!updater_test::has_program("openssl") || !updater_test::has_program("minisign")) {
      GTEST_SKIP() << "the openssl and minisign tools are needed";
    }
    ASSERT_TRUE(updater_test::make_test_certificates(dir_.path(), certificates_));
    server_ = std::make_unique<updater_test::TestServer>(certificates_);
    ASSERT_TRUE(server_->ok());
    ASSERT_TRUE(key_.ok());
  }

  // The application, with one open window and a module that counts the exit hooks' runs.
  std::unique_ptr<CommandApp> make_app() {
    platform::ShellModule counter;
    counter.name = "counter";
    counter.on_exit = [this](const platform::AppHandle&) { ++exit_hooks_; };
    auto app =
        std::make_unique<CommandApp>(nlohmann::json{{"endpoints", {server_->url("/latest.json")}},
                                                    {"pubkey", key_.public_key_b64()}},
                                     std::move(counter));
    platform::WebViewWindowSettings settings;
    settings.label = "main";
    settings.start_address = platform::parse_address("https://tavik.app/app").value();
    auto window = platform::create_main_view_window(app->app, std::move(settings));
    EXPECT_TRUE(window.ok());
    return app;
  }

  // The shell's settings with this test's trust anchor, temporary folder and recorded hooks.
  UpdateClientMaker client_maker() {
    return [this](platform::UpdateSettings settings) -> platform::Result<platform::UpdateClient> {
      EXPECT_TRUE(settings.hooks.clean_up_before_exit) << "the program sets its clean-up";
      settings.temp_folder = dir_.path();
      settings.target = updater_test::windows_target();  // a target whose installers start here
      settings.hooks.start_installer = [this](const platform::InstallerLaunch&) {
        ++installer_starts_;
        return platform::Result<void>();
      };
      settings.hooks.end_process = [this] { ++process_ends_; };
      return updater_test::test_client(std::move(settings), certificates_);
    };
  }

  updater_test::TempDir dir_;
  updater_test::TestCertificates certificates_;
  std::unique_ptr<updater_test::TestServer> server_;
  updater_test::MinisignKey key_{dir_.path()};
  int exit_hooks_ = 0;
  int installer_starts_ = 0;
  int process_ends_ = 0;
};

TEST_F(UpdateCommandsServer, AnswersAsThePageSeesThem) {
  const std::string EXE = "MZ an installer";
  const auto rejected = [](platform::UpdateFailure f) {
    return "rejected: " + std::string(platform::update_failure_text(f));
  };
  struct Case {
    const char* what;
    int manifest_status;
    std::string version;       // of the manifest
    std::string signed_bytes;  // the package is always EXE
    int package_status;
    std::string check;    // update_check's answer
    std::string install;  // the start of update_install's answer; "" when the installer started
  };
  const Case cases[] = {
      {"same version", 200, "0.1.8", EXE, 200, "null", "rejected: no_update"},
      {"newer version installed", 200, "0.2.0", EXE, 200, "\"0.2.0\"", ""},
      {"signature of other bytes", 200, "0.2.0", "other", 200, "\"0.2.0\"",
       rejected(platform::UpdateFailure::signature_invalid)},
      {"package missing", 200, "0.2.0", EXE, 404, "\"0.2.0\"",
       rejected(platform::UpdateFailure::download_status)},
      {"manifest missing", 404, "0.2.0", EXE, 200, "null",
       rejected(platform::UpdateFailure::no_release)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exit_hooks_ = installer_starts_ = process_ends_ = 0;
    const nlohmann::json manifest = {{"version", c.version},
                                     {"url", server_->url("/package.exe")},
                                     {"signature", key_.sign_b64(c.signed_bytes, false)}};
    server_->serve("/latest.json", c.manifest_status, manifest.dump());
    server_->serve("/package.exe", c.package_status, EXE, "application/octet-stream");
    auto app = make_app();
    EXPECT_EQ(app->run([&](auto r) { update_check_with(std::move(r), client_maker()); }), c.check);
    const std::string installed =
        app->run([&](auto r) { update_install_with(std::move(r), client_maker()); });
    const bool started = c.install.empty();
    if (!started) {
      EXPECT_TRUE(installed.starts_with(c.install)) << installed;
    }
    EXPECT_EQ(installer_starts_, started ? 1 : 0) << installed;
    EXPECT_EQ(process_ends_, started ? 1 : 0);
    // Once the installer has started: the exit hooks ran, then every window was hidden; and since
    // the recorded end returned, the program asked to start anew.
    EXPECT_EQ(exit_hooks_, started ? 1 : 0);
    EXPECT_EQ(app->backend->window("main")->shown, !started);
    EXPECT_EQ(app->backend->relaunch_requests(), started ? 1 : 0);
  }
}

}  // namespace
}  // namespace tavik
