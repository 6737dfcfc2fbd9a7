// The backend contract on the real backend, under a private X server (run in tests/e2e/sandbox.sh).
// Each case runs in a process of its own, started from this one: a backend owns the engine's
// default context for the life of its process, and the relaunch case replaces its process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/gtk/gtk_backend.h"
#include "tests/contract/contract_world.h"

extern char** environ;

namespace platform::contract {
namespace {

// Set in a case's own process: the case's scratch folder.
constexpr const char* CASE_PROCESS = "TAVIK_CONTRACT_SCRATCH";
// Set before a case relaunches the program, so the program started anew knows it.
constexpr const char* RELAUNCHED = "TAVIK_CONTRACT_RELAUNCHED";
constexpr auto REAL_TIME_GUARD = std::chrono::seconds(20);

// An HTTP server on 127.0.0.1 that answers every request with a small page and records what was
// asked for. Its thread is joined when it is destroyed.
class LoopbackServer {
 public:
  LoopbackServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "the loopback server did not start";
    }
    origin_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(socket_, SHUT_RDWR);  // wakes accept
    thread_.join();
    ::close(socket_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  const std::string& origin() const { return origin_; }
  bool was_requested(const std::string& address) {
    std::lock_guard lock(mutex_);
    return std::find(requested_.begin(), requested_.end(), address) != requested_.end();
  }

 private:
  void serve() {
    while (!stopping_) {
      const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string request;
      char chunk[4096];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t got = ::read(connection, chunk, sizeof chunk);
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
      }
      const std::size_t start = request.find(' ');
      const std::size_t end = request.find(' ', start + 1);
      if (start != std::string::npos && end != std::string::npos) {
        std::lock_guard lock(mutex_);
        requested_.push_back(origin_ + request.substr(start + 1, end - start - 1));
      }
      const std::string body = "<!doctype html><title>page</title><p>page</p>";
      const std::string answer =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body;
      (void)!::write(connection, answer.data(), answer.size());
      ::close(connection);
    }
  }

  int socket_ = -1;
  std::string origin_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

// JSON string literal of `text`, for scripts.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

class GtkWorld final : public ContractWorld {
 public:
  explicit GtkWorld(std::filesystem::path scratch) : scratch_(std::move(scratch)) {}

  std::shared_ptr<Backend> backend() override { return backend_; }
  std::filesystem::path scratch() override { return scratch_; }
  bool run_until(const std::function<bool()>& done) override {
    const auto deadline = std::chrono::steady_clock::now() + REAL_TIME_GUARD;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return done();
      // Events from other threads and processes (the server, the page's process) come in as they
      // arrive; a short pause only when there was nothing to dispatch.
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
  }
  std::string page_address(std::string_view path) override {
    return server_.origin() + std::string(path);
  }
  std::string page_origin_pattern() override { return "http://127.0.0.1:*"; }
  bool was_requested(const std::string& address) override { return server_.was_requested(address); }
  void page_navigates(WindowId window, const std::string& address) override {
    run_script_when_loaded(window, "location.href = " + quoted(address) + ";");
    expected_[window] = address;
  }
  void page_calls(WindowId window, const std::string& command) override {
    run_script_when_loaded(
        window, "window.__host.core.invoke(" + quoted(command) +
                    ", {}).then(function (value) { document.title = 'answer ' + "
                    "JSON.stringify(value); }, function () { document.title = 'answer rejected'; "
                    "});");
  }
  std::optional<std::string> page_answer(WindowId window) override {
    gtk::ViewRecord* record = backend_->find_view(window);
    const char* title = record ? webkit_web_view_get_title(record->view) : nullptr;
    const std::string_view text = title ? title : "";
    if (!text.starts_with("answer ")) return std::nullopt;
    return std::string(text.substr(7));
  }
  void user_closes(WindowId window) override {
    // The user sees the window first: one not shown yet (waiting for its page) has no close button.
    ASSERT_TRUE(run_until([&] {
      gtk::ViewRecord* record = backend_->find_view(window);
      return record && gtk_widget_get_mapped(GTK_WIDGET(record->window));
    })) << "window "
        << window << " was not shown";
    gtk_window_close(backend_->find_view(window)->window);
  }
  bool started_anew(const std::function<void()>& second_start) override {
    if (std::getenv(RELAUNCHED)) {
      second_start();
      return true;
    }
    ::setenv(RELAUNCHED, "1", 1);
    return false;
  }

 private:
  // Waits until the page the view was last sent to has loaded, then runs `script` in it.
  void run_script_when_loaded(WindowId window, const std::string& script) {
    const bool loaded = run_until([&] {
      gtk::ViewRecord* record = backend_->find_view(window);
      if (!record) return false;
      auto expected = expected_.find(window);
      const std::string address = expected != expected_.end()
                                      ? expected->second
                                      : std::string(record->settings.start_address.href());
      return record->committed_uri == address && !webkit_web_view_is_loading(record->view);
    });
    ASSERT_TRUE(loaded) << "the page of window " << window << " did not load";
    ASSERT_TRUE(backend_->run_page_script(window, script).ok());
  }

  std::shared_ptr<gtk::GtkBackend> backend_ = std::make_shared<gtk::GtkBackend>();
  std::filesystem::path scratch_;
  LoopbackServer server_;
  std::map<WindowId, std::string> expected_;
};

// Runs this program again for one case only, as that case's own process; its exit status.
int run_case_process(const std::string& test_name, const std::filesystem::path& scratch) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  environment.push_back(std::string(CASE_PROCESS) + "=" + scratch.string());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + test_name;
  std::vector<char*> argv{program.data(), filter.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    return -1;
  }
  // The case's process has its own guards; this one keeps a hung engine from hanging the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

class GtkContract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(GtkContract, Holds) {
  const ContractCase& contract_case = GetParam();
  if (const char* scratch = std::getenv(CASE_PROCESS)) {
    {
      GtkWorld world(scratch);
      contract_case.run(world);
    }
    // The engine's processes and the toolkit are not torn down: the case's process ends here.
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  ScratchFolder scratch;
  const ::testing::TestInfo& info = *::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info.test_suite_name()) + "." + info.name();
  EXPECT_EQ(run_case_process(name, scratch.path()), 0) << "the case's process failed";
  if (contract_case.check_after) contract_case.check_after(scratch.path());
}

INSTANTIATE_TEST_SUITE_P(Contract, GtkContract, ::testing::ValuesIn(contract_cases()),
                         contract_case_name);

}  // namespace
}  // namespace platform::contract
