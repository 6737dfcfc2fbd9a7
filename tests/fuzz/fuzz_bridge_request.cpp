// fuzz-links: tavik_shell tavik_descriptor tavik_platform_testing
// Any command name, body and caller reach the shell the way the engine hands a page command over:
// through the backend's delivery hook, the grant check, the body's parsing and the shell's
// dispatcher with its argument reading. Every call is answered exactly once; only a command that
// exists can succeed; a caller no grant can name is always refused; the bounded body parser agrees
// with the plain JSON parser on every body it takes.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "boot/embedded_assets.h"
#include "descriptor/build_app_descriptor.h"
#include "platform/runtime/app_builder.h"
#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/page_input.h"
#include "platform/testing/memory_backend.h"
#include "src/assemble_shell.h"
#include "src/dispatch_command.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Shell {
  std::shared_ptr<platform::testing::MemoryBackend> backend;
  platform::AppHandle app;
};

// The shell on the in-memory backend with its folders in a temporary folder, set up as at start
// (window "main" open), its update endpoint on a closed loopback port.
Shell& shell() {
  static Shell* const instance = [] {
    auto* made = new Shell{std::make_shared<platform::testing::MemoryBackend>(), {}};
    std::string root = (std::filesystem::temp_directory_path() / "tavik-fuzz-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) std::abort();
    made->backend->set_known_folder(platform::KnownFolder::user_data,
                                    std::filesystem::path(root) / "data");
    made->backend->set_known_folder(platform::KnownFolder::downloads,
                                    std::filesystem::path(root) / "Downloads");
    const tavik::ShellEnvironment outside{
        [](std::string_view) -> std::optional<std::string> { return std::nullopt; },
        /*start_watchdog=*/false};
    platform::AppBuilder builder = platform::create_app_builder(made->backend);
    tavik::assemble_shell(builder, outside);
    platform::AppDescriptor descriptor = tavik::build_app_descriptor(tavik::embedded_asset_table());
    const std::string endpoint = "https://127.0.0.1:9/latest.json";
    descriptor.app_settings.update_endpoints = {endpoint};
    descriptor.app_settings.module_settings["updater"]["endpoints"] = {endpoint};
    made->app = tavik::build_application(std::move(builder), std::move(descriptor));
    if (!tavik::setup_shell(made->app, outside)) std::abort();
    made->backend->run_ui_tasks();
    return made;
  }();
  return *instance;
}

// Callers a page can have: the local pages, the cloud, the development server, and a scheme no
// grant can name (the company server is http or https).
constexpr std::string_view CALLERS[] = {"http://tavik.localhost", "https://tavik.app",
                                        "http://127.0.0.1:8899", "ftp://tavik.app"};
constexpr std::string_view UNGRANTABLE_CALLER = "ftp://tavik.app";
constexpr std::string_view WINDOWS[] = {"main", "preview", "other"};

bool is_known_command(std::string_view command) {
  const auto names = tavik::shell_command_names();
  return std::find(names.begin(), names.end(), command) != names.end() ||
         command.find(':') != std::string_view::npos;
}

}  // namespace

// The first byte picks the caller (or takes the third part as its address), the window and whether
// the backend attests the caller as its own page; then come the command name, the body and that
// caller address, separated.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Shell& s = shell();
  const auto parts =
      fuzz::split_parts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 3);
  const std::size_t pick = data[0] % (std::size(CALLERS) + 1);
  const std::string_view caller = pick < std::size(CALLERS) ? CALLERS[pick] : parts[2];
  const std::string_view window = WINDOWS[(data[0] / 8) % std::size(WINDOWS)];

  platform::PageCommand command;
  command.command = std::string(parts[0]);
  command.body = std::string(parts[1]);
  command.webview_label = std::string(window);
  command.window_label = std::string(window);
  command.caller_address = std::string(caller);
  command.local_page = (data[0] & 0x80) == 0;
  auto call = s.backend->send_page_command_raw(std::move(command));
  fuzz::require(s.backend->run_ui_tasks_until([&] { return call->answer.has_value(); }),
                "every call is answered", parts[0]);
  s.backend->run_ui_tasks();
  fuzz::require(call->answers == 1, "answered exactly once", parts[0]);
  if (call->answer->ok()) {
    fuzz::require(is_known_command(parts[0]), "only a command that exists succeeds", parts[0]);
    fuzz::require(caller != UNGRANTABLE_CALLER, "an ungranted caller is refused", parts[0]);
  }

  const platform::BoundedJson bounded = platform::parse_bounded_json(parts[1]);
  const auto plain = nlohmann::json::parse(parts[1], nullptr, /*allow_exceptions=*/false);
  if (bounded.fault == platform::BodyFault::none) {
    fuzz::require(!plain.is_discarded() && plain == bounded.value, "bounded parse agrees",
                  parts[1]);
  } else if (bounded.fault == platform::BodyFault::not_json) {
    fuzz::require(plain.is_discarded(), "only JSON the plain parser refuses is not JSON", parts[1]);
  }
  return 0;
}
