// The shell started on the in-memory backend under a manual clock, with short ways to read what
// window "main" received. The clock is installed before the shell is assembled, so Liveness starts
// at the manual clock's origin.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/app_handle.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/memory_backend.h"
#include "tests/shell/shell_fixture.h"

namespace tavik::test {

class FeaturesFixture {
 public:
  // `before_start` runs after the assembly and before the setup hook (to write files the hook
  // reads).
  template <class BeforeStart>
  explicit FeaturesFixture(BeforeStart before_start) {
    before_start(shell_);
    shell_.start();
  }
  FeaturesFixture() : FeaturesFixture([](ShellFixture&) {}) {}

  ShellFixture& shell() { return shell_; }
  platform::testing::MemoryBackend& backend() { return shell_.backend(); }
  const platform::AppHandle& app() const { return shell_.app(); }
  platform::testing::ManualClock& clock() { return *clock_; }

  void advance(platform::Duration duration) { clock_->advance(duration); }
  platform::MonotonicInstant now() { return platform::monotonic_now(); }

  // The record of the open window `label` (or the last one with it).
  platform::testing::WindowRecord window(std::string_view label = "main") {
    backend().run_ui_tasks();
    auto record = backend().window(label);
    EXPECT_TRUE(record.has_value()) << "no window " << label;
    return record ? std::move(*record) : platform::testing::WindowRecord{};
  }
  std::size_t scripts_equal_to(std::string_view script, std::string_view label = "main") {
    const auto scripts = window(label).scripts;
    return static_cast<std::size_t>(std::count(scripts.begin(), scripts.end(), script));
  }
  std::vector<std::string> loads(std::string_view label = "main") { return window(label).loads; }

 private:
  platform::testing::ScopedManualClock clock_;
  ShellFixture shell_;
};

}  // namespace tavik::test
