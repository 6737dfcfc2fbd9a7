// A small application on the in-memory backend for tests of the runtime and the modules. Tests of
// an application use its own descriptor with MemoryBackend instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/app_builder.h"
#include "platform/runtime/app_descriptor.h"
#include "platform/testing/memory_backend.h"

namespace platform::testing {

struct TestDescriptorOptions {
  std::string app_identifier = "app.runtime.test";
  std::string product_name = "Runtime";  // local pages: http://runtime.localhost
  // Command keys granted to the local pages and to `remote_origins`, in `windows`.
  std::vector<std::string> granted_commands;
  std::vector<std::string> remote_origins;  // address pattern texts
  std::vector<std::string> windows = {"main", "preview"};
};

// A descriptor with the platform's permission tables, an application table allowing every
// granted command without ":", the page scripts, and the given grants. A pattern that does not
// compile is a fatal error.
AppDescriptor make_test_descriptor(const TestDescriptorOptions& options);

// The local page origin of make_test_descriptor's descriptors with the default product name.
inline constexpr const char* TEST_LOCAL_PAGE = "http://runtime.localhost/index.html";

}  // namespace platform::testing
