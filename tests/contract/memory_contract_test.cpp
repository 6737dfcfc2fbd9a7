// The backend contract on the in-memory backend: the page, the user and the network are the
// backend's own deliveries and records.
#include <gtest/gtest.h>

#include <map>

#include "platform/testing/memory_backend.h"
#include "tests/contract/contract_world.h"

namespace platform::contract {
namespace {

// The contract world on the in-memory backend, where the page's navigations, calls and the user's
// closes are handed straight to the backend. Requests are read back from each window's record of
// sent addresses, and the answers to page calls are held per window in calls_.
class MemoryWorld final : public ContractWorld {
 public:
  explicit MemoryWorld(std::filesystem::path scratch) : scratch_(std::move(scratch)) {
    // As the real loop does: wait for tasks until asked to end.
    backend_->set_loop_returns_when_idle(false);
  }

  // The world keeps its own reference, so the backend outlives any case code that still holds the
  // pointer it hands out.
  std::shared_ptr<Backend> backend() override { return backend_; }
  std::filesystem::path scratch() override { return scratch_; }
  // There is no real-time guard here; the result is whatever run_ui_tasks_until returns once done
  // holds or the backend stops dispatching.
  bool run_until(const std::function<bool()>& done) override {
    return backend_->run_ui_tasks_until(done);
  }
  // Nothing listens on this port. Addresses only have to match page_origin_pattern's wildcard
  // port, and was_requested checks the backend's records instead of a server.
  std::string page_address(std::string_view path) override {
    return "http://127.0.0.1:8080" + std::string(path);
  }
  std::string page_origin_pattern() override { return "http://127.0.0.1:*"; }
  // Looks in every window the backend lists, closed ones included, so an address sent before a
  // window closed still counts as requested.
  bool was_requested(const std::string& address) override {
    for (const testing::WindowRecord& record : backend_->windows()) {
      if (std::find(record.sent.begin(), record.sent.end(), address) != record.sent.end()) {
        return true;
      }
    }
    return false;
  }
  void page_navigates(WindowId window, const std::string& address) override {
    backend_->navigate(open_window(window).settings.label, address);
  }
  void page_calls(WindowId window, const std::string& command) override {
    // open_window returns a copy of the record, and the page's current address travels with the
    // call as the caller's address.
    const testing::WindowRecord record = open_window(window);
    // A second call from the same window replaces the first entry, so page_answer only reports the
    // latest call.
    calls_[window] = backend_->send_page_command(record.settings.label, command,
                                                 nlohmann::json::object(), record.current_address);
  }
  std::optional<std::string> page_answer(WindowId window) override {
    auto call = calls_.find(window);
    // A call with no answer yet gives nullopt, which keeps run_until waiting.
    if (call == calls_.end() || !call->second->answer) return std::nullopt;
    const Result<nlohmann::json>& answer = *call->second->answer;
    // A successful answer comes back as its JSON text, so a null answer reads "null". A failed
    // call reads "rejected", the same as the text after "answer " in the GTK world.
    return answer.ok() ? answer->dump() : std::string("rejected");
  }
  void user_closes(WindowId window) override {
    backend_->close_window(open_window(window).settings.label);
  }
  // The case goes on in this process, and the backend's hook holds second_start in place of a real
  // relaunch.
  bool started_anew(const std::function<void()>& second_start) override {
    backend_->set_start_anew_hook(second_start);
    return false;
  }

 private:
  // Returns the first listed window with this id that is not closed. If there is none, it records
  // a non-fatal failure and returns a default record.
  testing::WindowRecord open_window(WindowId id) const {
    for (const testing::WindowRecord& record : backend_->windows()) {
      if (record.id == id && !record.closed) return record;
    }
    ADD_FAILURE() << "no open window " << id;
    return {};
  }

  std::shared_ptr<testing::MemoryBackend> backend_ = std::make_shared<testing::MemoryBackend>();
  std::filesystem::path scratch_;
  // Keyed by window. Each entry is the pending call whose answer field the backend fills in.
  std::map<WindowId, std::shared_ptr<testing::PageCall>> calls_;
};

class MemoryContract : public ::testing::TestWithParam<ContractCase> {};

// The whole case runs in this process, with no child process or relaunch.
TEST_P(MemoryContract, Holds) {
  const ContractCase& contract_case = GetParam();
  ScratchFolder scratch;
  {
    MemoryWorld world(scratch.path());
    contract_case.run(world);
  }
  if (contract_case.check_after) contract_case.check_after(scratch.path());
}

INSTANTIATE_TEST_SUITE_P(Contract, MemoryContract, ::testing::ValuesIn(contract_cases()),
                         contract_case_name);

}  // namespace
}  // namespace platform::contract
