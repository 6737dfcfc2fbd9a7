// The two update commands on an application of the in-memory backend. The updater is reached over
// the real network stack, so these cases are the ones that need no trusted server: every failure
// must become null for update_check and the updater's text for update_install.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/runtime/app_builder.h"
#include "platform/runtime/update_module.h"
#include "platform/testing/memory_backend.h"
#include "platform/testing/test_app.h"
#include "src/updates.h"

namespace tavik {
namespace {

struct CommandApp {
  explicit CommandApp(nlohmann::json updater_settings) {
    auto backend = std::make_shared<platform::testing::MemoryBackend>();
    platform::AppBuilder builder = platform::create_app_builder(backend);
    platform::attach_shell_module(builder, platform::enable_update_module());
    platform::AppDescriptor descriptor = platform::testing::make_test_descriptor({});
    descriptor.app_settings.module_settings["updater"] = std::move(updater_settings);
    descriptor.product_identity.display_name = "Product";
    descriptor.product_identity.package_version = {0, 1, 8, "", "7"};
    auto built = platform::assemble_application(std::move(builder), std::move(descriptor));
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().text);
    if (built) app = std::move(built).value();
  }

  // Runs a command body on this thread and gives its answer: the JSON text, or "rejected: …".
  std::string run(void (*body)(platform::CommandRequest), const char* command) {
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

  platform::AppHandle app;
};

TEST(UpdateCommands, SettingsComeFromTheDescriptor) {
  CommandApp app({{"endpoints", {"https://updates.example/latest.json"}}, {"pubkey", "S0VZ"}});
  const platform::UpdateSettings settings = update_settings_of(app.app);
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{"https://updates.example/latest.json"});
  EXPECT_EQ(settings.public_key, "S0VZ");
  EXPECT_EQ(settings.running_version, "0.1.8+7");
  EXPECT_EQ(settings.product_name, "Product");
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

}  // namespace
}  // namespace tavik
