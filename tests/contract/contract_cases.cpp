// The contract cases, run by each backend's half (memory_contract_test.cpp, gtk_contract_test.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "platform/runtime/app_builder.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/marshal.h"
#include "platform/runtime/window.h"
#include "platform/testing/test_app.h"
#include "tests/contract/contract_world.h"

namespace platform::contract {
namespace {

using testing::make_test_descriptor;
using testing::TestDescriptorOptions;

constexpr auto REAL_TIME_GUARD = std::chrono::seconds(10);

AppHandle assemble(AppBuilder builder, const TestDescriptorOptions& options = {}) {
  auto built = assemble_application(std::move(builder), make_test_descriptor(options));
  if (!built) {
    ADD_FAILURE() << built.error().text;
    return {};
  }
  return std::move(built).value();
}

AppHandle assemble(ContractWorld& world) { return assemble(create_app_builder(world.backend())); }

// The main window on /main and a preview window on /preview, for cases that need two windows.
std::pair<Result<Window>, Result<Window>> open_main_and_preview(ContractWorld& world,
                                                                const AppHandle& app) {
  WebViewWindowSettings main_settings;
  main_settings.label = "main";
  main_settings.start_address = parse_address(world.page_address("/main")).value();
  auto main = create_main_view_window(app, std::move(main_settings));
  auto other = create_preview_window(
      app, {"preview", parse_address(world.page_address("/preview")).value(), "preview", {}});
  return {std::move(main), std::move(other)};
}

void append_line(const std::filesystem::path& file, const std::string& line) {
  std::ofstream(file, std::ios::app) << line << '\n';
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets (or with none, unsets) environment variables for one scope, restoring them after.
class EnvironmentOverride {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }
  ~EnvironmentOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Tasks still queued when the loop is asked to end are destroyed unrun, and so is every task posted
// after it, from any thread; run_on_ui_and_wait then fails at once instead of waiting.
void posting_after_the_end(ContractWorld& world) {
  const AppHandle app = assemble(world);
  const std::shared_ptr<Backend> backend = world.backend();
  std::weak_ptr<int> queued_alive;
  bool queued_ran = false;
  const int code = backend->run_event_loop([&] {
    auto sentinel = std::make_shared<int>(0);
    queued_alive = sentinel;
    EXPECT_TRUE(backend->post_to_ui([&queued_ran, sentinel] { queued_ran = true; }));
    backend->quit_event_loop(3);
  });
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(queued_alive.expired());

  // True when a task posted now is refused, not run, and destroyed by the time post_to_ui returns.
  const auto refused_now = [&backend] {
    auto sentinel = std::make_shared<int>(0);
    const std::weak_ptr<int> alive = sentinel;
    bool ran = false;
    const bool posted = backend->post_to_ui([&ran, sentinel = std::move(sentinel)] { ran = true; });
    return !posted && !ran && alive.expired();
  };
  EXPECT_TRUE(refused_now());
  bool refused_elsewhere = false;
  bool wait_failed = false;
  std::thread([&] {
    refused_elsewhere = refused_now();
    wait_failed = !run_on_ui_and_wait<int>(app, [] { return Result<int>(1); }).ok();
  }).join();
  EXPECT_TRUE(refused_elsewhere);
  EXPECT_TRUE(wait_failed);
}

// A caller on another thread waiting on a task it queued for the UI thread is released, without
// the task running, when the loop ends before the task ran.
void waiter_released_at_the_end(ContractWorld& world) {
  const AppHandle app = assemble(world);
  const std::shared_ptr<Backend> backend = world.backend();
  enum class Outcome { still_waiting, refused, ran, released };
  std::atomic<Outcome> outcome{Outcome::still_waiting};
  std::promise<void> queued;
  std::thread waiter;
  const int code = backend->run_event_loop([&] {
    waiter = std::thread([&] {
      auto answer = std::make_shared<std::promise<void>>();
      std::future<void> answered = answer->get_future();
      // Only the task holds the promise, as in run_on_ui_and_wait.
      const bool posted =
          backend->post_to_ui([answer = std::move(answer)] { answer->set_value(); });
      queued.set_value();
      if (!posted) {
        outcome = Outcome::refused;
        return;
      }
      if (answered.wait_for(REAL_TIME_GUARD) != std::future_status::ready) return;
      try {
        answered.get();
        outcome = Outcome::ran;
      } catch (const std::future_error&) {
        outcome = Outcome::released;
      }
    });
    queued.get_future().wait();
    backend->quit_event_loop(4);
  });
  waiter.join();
  EXPECT_EQ(code, 4);
  EXPECT_EQ(outcome.load(), Outcome::released);
}

// Relaunching ends the loop, runs the modules' exit hooks and only then starts the program anew, so
// what the hooks save (the window placements) is there for the next start.
void relaunch_after_exit_hooks(ContractWorld& world) {
  const std::filesystem::path journal = world.scratch() / "journal";
  if (world.started_anew([journal] { append_line(journal, "started anew"); })) return;
  AppBuilder builder = create_app_builder(world.backend());
  ShellModule module;
  module.name = "journal";
  module.on_exit = [journal](const AppHandle&) { append_line(journal, "exit hooks"); };
  attach_shell_module(builder, std::move(module));
  install_startup_hook(builder, [](const AppHandle& app) -> Result<void> {
    relaunch_application(app);
    return {};
  });
  const AppHandle app = assemble(std::move(builder));
  drive_event_loop(app);  // the real backend's process is replaced here
}

void check_relaunch_journal(const std::filesystem::path& scratch) {
  EXPECT_EQ(read_all(scratch / "journal"), "exit hooks\nstarted anew\n");
}

// A desktop naming no folder of a kind gives none, never a stand-in such as the temporary folder;
// a named Downloads folder is given even before it exists.
void known_folders_absent(ContractWorld& world) {
  const AppHandle app = assemble(world);
  const std::shared_ptr<Backend> backend = world.backend();
  const std::filesystem::path home = world.scratch() / "home";
  const std::filesystem::path named = home / "받은 파일";
  std::filesystem::create_directories(home / ".config");
  using Folder = std::optional<std::filesystem::path>;
  struct Case {
    const char* what;
    bool has_home;
    const char* user_dirs;  // the user-dirs.dirs file's text, or none
    Folder downloads;
    Folder user_data;
  };
  const Case cases[] = {
      // No user-dirs file: no Downloads folder named.
      {"home only", true, nullptr, std::nullopt, home / ".local" / "share"},
      // The file without a download entry, or one naming the home folder itself.
      {"no entry", true, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt,
       home / ".local" / "share"},
      {"home itself", true, "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt,
       home / ".local" / "share"},
      // A named folder that does not exist yet.
      {"named", true, "XDG_DOWNLOAD_DIR=\"$HOME/받은 파일\"\n", named, home / ".local" / "share"},
      // No home at all: neither folder.
      {"no home", false, nullptr, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(home / ".config" / "user-dirs.dirs");
    if (c.user_dirs) std::ofstream(home / ".config" / "user-dirs.dirs") << c.user_dirs;
    EnvironmentOverride env;
    env.set("HOME", c.has_home ? std::optional(home.string()) : std::nullopt);
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(backend->known_folder(KnownFolder::downloads), c.downloads);
    EXPECT_EQ(backend->known_folder(KnownFolder::user_data), c.user_data);
    // Without $HOME/Downloads the runtime has no folder either; the shell then picks its own.
    if (!c.downloads) {
      EXPECT_EQ(resolve_downloads_folder(app), std::nullopt);
    }
  }
}

// A navigation of the main window is decided before its request leaves: an allowed one is sent
// only after its decision, a refused one is never sent and is handed on once.
void navigation_decided_before_load(ContractWorld& world) {
  const AppHandle app = assemble(world);
  const std::string allowed = world.page_address("/allowed");
  const std::string refused = world.page_address("/refused");
  std::vector<std::string> decided;
  std::vector<std::string> sent_before_decision;
  std::vector<std::string> handed_on;
  WebViewWindowSettings settings;
  settings.label = "main";
  settings.start_address = parse_address(world.page_address("/start")).value();
  install_navigation_filter(settings, NavigationFilter{[&](const ParsedAddress& target) {
                                                         const std::string address(target.href());
                                                         decided.push_back(address);
                                                         if (world.was_requested(address))
                                                           sent_before_decision.push_back(address);
                                                         return address != refused;
                                                       },
                                                       [&](const ParsedAddress& target) {
                                                         handed_on.emplace_back(target.href());
                                                       }});
  const auto window = create_main_view_window(app, std::move(settings));
  ASSERT_TRUE(window.ok()) << window.error().text;

  world.page_navigates(window->id, allowed);
  EXPECT_TRUE(world.run_until([&] { return world.was_requested(allowed); }));
  world.page_navigates(window->id, refused);
  EXPECT_TRUE(world.run_until([&] { return !handed_on.empty(); }));
  EXPECT_EQ(handed_on, std::vector<std::string>{refused});
  EXPECT_FALSE(world.was_requested(refused));
  EXPECT_EQ(sent_before_decision, std::vector<std::string>{});
  EXPECT_NE(std::find(decided.begin(), decided.end(), allowed), decided.end());
  EXPECT_NE(std::find(decided.begin(), decided.end(), refused), decided.end());
}

// A window closed while its page's command is unanswered: the late answer reaches no page and
// harms nothing, the closed window's operations fail, and the other window goes on.
void window_closed_under_a_command(ContractWorld& world) {
  TestDescriptorOptions options;
  options.granted_commands = {"hold"};
  options.remote_origins = {world.page_origin_pattern()};
  AppBuilder builder = create_app_builder(world.backend());
  auto held = std::make_shared<std::vector<CommandRequest>>();  // UI thread
  install_command_handler(builder, [held](CommandRequest request) {
    held->push_back(std::move(request));
    return true;
  });
  const AppHandle app = assemble(std::move(builder), options);
  const auto windows = open_main_and_preview(world, app);
  const auto& main = windows.first;
  const auto& other = windows.second;
  ASSERT_TRUE(main.ok()) << main.error().text;
  ASSERT_TRUE(other.ok()) << other.error().text;

  world.page_calls(main->id, "hold");
  ASSERT_TRUE(world.run_until([&] { return held->size() == 1; }));
  world.user_closes(main->id);
  ASSERT_TRUE(world.run_until([&] { return !find_window_by_label(app, "main"); }));
  EXPECT_TRUE(answer_command(held->at(0), nlohmann::json("late")));
  EXPECT_FALSE(world.backend()->is_window_shown(main->id).ok());
  EXPECT_FALSE(run_page_script(*main, "0").ok());

  world.page_calls(other->id, "hold");
  ASSERT_TRUE(world.run_until([&] { return held->size() == 2; }));
  EXPECT_TRUE(answer_command(held->at(1), nlohmann::json("fine")));
  EXPECT_TRUE(world.run_until([&] { return world.page_answer(other->id).has_value(); }));
  EXPECT_EQ(world.page_answer(other->id), "\"fine\"");
  held->clear();  // the requests hold the application, which holds the handler holding them
}

// The loop ends, with exit code 0, once the last window has closed; while one is open it goes on.
void last_window_ends_the_loop(ContractWorld& world) {
  const AppHandle app = assemble(world);
  const std::shared_ptr<Backend> backend = world.backend();
  const auto windows = open_main_and_preview(world, app);
  const auto& main = windows.first;
  const auto& other = windows.second;
  ASSERT_TRUE(main.ok()) << main.error().text;
  ASSERT_TRUE(other.ok()) << other.error().text;

  world.user_closes(main->id);
  ASSERT_TRUE(world.run_until([&] { return !find_window_by_label(app, "main"); }));
  bool ran = false;
  EXPECT_TRUE(backend->post_to_ui([&ran] { ran = true; }));
  EXPECT_TRUE(world.run_until([&] { return ran; }));

  world.user_closes(other->id);
  ASSERT_TRUE(world.run_until([&] { return !find_window_by_label(app, "preview"); }));
  EXPECT_FALSE(backend->post_to_ui([] {}));
  bool ready_ran = false;
  EXPECT_EQ(backend->run_event_loop([&ready_ran] { ready_ran = true; }), 0);
  EXPECT_FALSE(ready_ran);
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "contract-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const std::vector<ContractCase>& contract_cases() {
  static const std::vector<ContractCase> cases = {
      {"posting_after_the_end", posting_after_the_end},
      {"waiter_released_at_the_end", waiter_released_at_the_end},
      {"relaunch_after_exit_hooks", relaunch_after_exit_hooks, check_relaunch_journal},
      {"known_folders_absent", known_folders_absent},
      {"navigation_decided_before_load", navigation_decided_before_load},
      {"window_closed_under_a_command", window_closed_under_a_command},
      {"last_window_ends_the_loop", last_window_ends_the_loop},
  };
  return cases;
}

}  // namespace platform::contract
