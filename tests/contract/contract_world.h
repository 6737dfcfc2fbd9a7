// The backend contract: what both backends do alike, so that what a test proves on the in-memory
// backend holds in the real program. Each backend's half of the tests supplies a ContractWorld (the
// backend plus the ways to make a page, the user or the desktop act on it); the cases are shared.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/backend.h"

namespace platform::contract {

class ContractWorld {
 public:
  virtual ~ContractWorld() = default;

  // The backend under test, not attached yet. The case assembles an application on it.
  virtual std::shared_ptr<Backend> backend() = 0;
  // A folder of the case's own, the same for every start of the program within the case.
  virtual std::filesystem::path scratch() = 0;
  // Runs the UI thread's events, outside the event loop, until `done` holds; false when it still
  // does not hold after a real-time guard. UI thread.
  virtual bool run_until(const std::function<bool()>& done) = 0;

  // The address of a page served on loopback, and an address pattern covering its origin.
  virtual std::string page_address(std::string_view path) = 0;
  virtual std::string page_origin_pattern() = 0;
  // Whether a view has sent a request for `address` to the network.
  virtual bool was_requested(const std::string& address) = 0;

  // The page shown in `window`, once loaded, sends its top document to `address`. UI thread.
  virtual void page_navigates(WindowId window, const std::string& address) = 0;
  // The page shown in `window`, once loaded, calls `command` with no arguments. UI thread.
  virtual void page_calls(WindowId window, const std::string& command) = 0;
  // The JSON text of the value the page's latest call resolved with ("rejected" for a rejection),
  // once it has one. UI thread.
  virtual std::optional<std::string> page_answer(WindowId window) = 0;
  // The user closes `window` as the window manager's close button does. UI thread.
  virtual void user_closes(WindowId window) = 0;

  // For a case that starts the program anew: in the program started anew, runs `second_start` and
  // returns true (the case ends there); otherwise arranges for `second_start` to be what the next
  // start does, and returns false.
  virtual bool started_anew(const std::function<void()>& second_start) = 0;
};

struct ContractCase {
  const char* name;
  void (*run)(ContractWorld& world);
  // Checks made once every start of the program within the case has ended; may be none.
  void (*check_after)(const std::filesystem::path& scratch) = nullptr;
};

// The table of cases, one behaviour each.
const std::vector<ContractCase>& contract_cases();
inline void PrintTo(const ContractCase& contract_case, std::ostream* out) {
  *out << contract_case.name;
}
inline std::string contract_case_name(const ::testing::TestParamInfo<ContractCase>& tested) {
  return tested.param.name;
}

// A fresh folder under the temporary folder for one case, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace platform::contract
