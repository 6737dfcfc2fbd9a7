// An application on the in-memory backend, assembled for one test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/app_builder.h"
#include "platform/testing/memory_backend.h"
#include "platform/testing/test_app.h"

namespace platform::testing {

struct RuntimeApp {
  std::shared_ptr<MemoryBackend> backend = std::make_shared<MemoryBackend>();
  AppBuilder builder = create_app_builder(backend);
  AppHandle app;

  // Builds the application; fails the test on an error.
  void assemble(const TestDescriptorOptions& options = {}) {
    auto built = assemble_application(std::move(builder), make_test_descriptor(options));
    ASSERT_TRUE(built.ok()) << built.error().text;
    app = std::move(built).value();
  }

  // Opens a window with the given label at the local page.
  Window open_window(const std::string& label) {
    WebViewWindowSettings settings;
    settings.label = label;
    settings.start_address = parse_address(TEST_LOCAL_PAGE).value();
    auto window = create_main_view_window(app, std::move(settings));
    EXPECT_TRUE(window.ok()) << (window.ok() ? "" : window.error().text);
    return window.ok() ? *window : Window{};
  }
};

// The error text of an answer, or "" when it resolved.
inline std::string rejection(const PageCall& call) {
  if (!call.answer) return "<no answer>";
  return call.answer->ok() ? std::string() : call.answer->error().text;
}

}  // namespace platform::testing
