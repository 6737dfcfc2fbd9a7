// The shell assembled on the in-memory backend with the real descriptor, its data folder in a
// fresh temporary folder and its environment in a map. The test's thread is the UI thread.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "boot/embedded_assets.h"
#include "descriptor/build_app_descriptor.h"
#include "platform/runtime/app_builder.h"
#include "platform/runtime/files.h"
#include "platform/testing/memory_backend.h"
#include "src/assemble_shell.h"
#include "src/company_server.h"
#include "src/home.h"
#include "src/setup_shell.h"

namespace tavik::test {

// The origin of the bootstrap page as the backend reports callers.
inline constexpr std::string_view LOCAL_CALLER = "http://tavik.localhost";

using Environment = std::map<std::string, std::string, std::less<>>;

class ShellFixture {
 public:
  ShellFixture() : backend_(std::make_shared<platform::testing::MemoryBackend>()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavik-shell-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    root_ = pattern;
    backend_->set_known_folder(platform::KnownFolder::user_data, root_ / "data");
    backend_->set_known_folder(platform::KnownFolder::downloads, root_ / "Downloads");

    platform::AppBuilder builder = platform::create_app_builder(backend_);
    assemble_shell(builder, outside());
    app_ = build_application(std::move(builder), loopback_descriptor());
  }

  // The real descriptor with its update endpoint moved to a closed loopback port, so that update
  // commands in tests fail at once on this machine and never look up the maker's host.
  static platform::AppDescriptor loopback_descriptor() {
    platform::AppDescriptor descriptor = build_app_descriptor(embedded_asset_table());
    const std::string endpoint = "https://127.0.0.1:9/latest.json";
    descriptor.app_settings.update_endpoints = {endpoint};
    descriptor.app_settings.module_settings["updater"]["endpoints"] = {endpoint};
    return descriptor;
  }

  ~ShellFixture() {
    // Tasks still queued may hold the application; with them run, letting go of the handle frees
    // the application, its backend and its windows.
    backend_->run_ui_tasks();
    app_ = {};
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  ShellFixture(const ShellFixture&) = delete;
  ShellFixture& operator=(const ShellFixture&) = delete;

  platform::testing::MemoryBackend& backend() { return *backend_; }
  const platform::AppHandle& app() const { return app_; }

  // What TAVIK_DEV_URL and the rest of the environment read as; set before start().
  Environment& environment() { return *environment_; }

  // The shell's data folder and the files in it.
  std::filesystem::path data_folder() const { return root_ / "data" / "app.tavik.desktop"; }
  std::filesystem::path server_file() const { return data_folder() / "server"; }
  void write_server_file(std::string_view text) {
    ASSERT_TRUE(platform::make_directories(data_folder()));
    ASSERT_TRUE(platform::write_text_file(server_file(), text));
  }
  std::optional<std::string> read_server_file() const {
    auto text = platform::read_text_file(server_file());
    if (!text) return std::nullopt;
    return *text;
  }

  // Runs the setup hook as the platform does when the loop is ready (no watchdog thread).
  void start() { ASSERT_TRUE(setup_shell(app_, outside())) << "setup_shell failed"; }

  // The setup hook and environment the assembly was given.
  ShellEnvironment outside() const {
    return ShellEnvironment{
        [environment = environment_](std::string_view name) -> std::optional<std::string> {
          auto found = environment->find(name);
          if (found == environment->end()) return std::nullopt;
          return found->second;
        },
        /*start_watchdog=*/false};
  }

  // A page of `window` at `caller` calls `command`; waits for an answer given on other threads.
  std::shared_ptr<platform::testing::PageCall> call(std::string_view command,
                                                    const nlohmann::json& arguments = {},
                                                    std::string_view window = "main",
                                                    std::string_view caller = LOCAL_CALLER) {
    const nlohmann::json args = arguments.is_null() ? nlohmann::json::object() : arguments;
    auto page_call = backend_->send_page_command(window, command, args, caller);
    backend_->run_ui_tasks_until([&] { return page_call->answer.has_value(); });
    return page_call;
  }

  // The answer's value, or the rejection's text prefixed with "rejected: ".
  static std::string answer_text(const platform::testing::PageCall& page_call) {
    if (!page_call.answer) return "unanswered";
    if (!*page_call.answer) return "rejected: " + page_call.answer->error().text;
    return page_call.answer->value().dump();
  }

  // HomeUrl's address now, or "" while it is not registered.
  std::string home() const {
    const auto home = read_home_address(app_);
    return home ? std::string(home->href()) : std::string();
  }
  // CustomServer's origin now, or "" when none.
  std::string server() const {
    const auto origin = read_custom_server(app_);
    return origin ? std::string(origin->href()) : std::string();
  }

 private:
  std::shared_ptr<platform::testing::MemoryBackend> backend_;
  std::shared_ptr<Environment> environment_ = std::make_shared<Environment>();
  std::filesystem::path root_;
  platform::AppHandle app_;
};

}  // namespace tavik::test
