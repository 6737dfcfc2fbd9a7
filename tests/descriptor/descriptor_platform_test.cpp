// The descriptor as the platform takes it over, on the in-memory backend.
#include <gtest/gtest.h>

#include <memory>

#include "boot/embedded_assets.h"
#include "descriptor/build_app_descriptor.h"
#include "platform/runtime/app_builder.h"
#include "platform/runtime/local_origin.h"
#include "platform/testing/memory_backend.h"

namespace {

// The local pages' origin is the reserved host over plain http, and its href carries the root
// path.
TEST(AppDescriptorPlatformTest, LocalPagesAreServedAtTheReservedHost) {
  const platform::AppDescriptor d = tavik::build_app_descriptor(tavik::embedded_asset_table());
  const platform::ParsedAddress origin = platform::local_page_origin(d);
  EXPECT_EQ(origin.href(), "http://tavik.localhost/");
}

// The descriptor defines no windows and no startup hook is installed here, so driving the loop
// ends with status 0 and the backend lists no window.
TEST(AppDescriptorPlatformTest, BuildingThePlatformOpensNoWindow) {
  auto backend = std::make_shared<platform::testing::MemoryBackend>();
  auto app =
      platform::assemble_application(platform::create_app_builder(backend),
                                     tavik::build_app_descriptor(tavik::embedded_asset_table()));
  ASSERT_TRUE(app) << app.error().text;
  EXPECT_EQ(platform::drive_event_loop(*app), 0);
  EXPECT_TRUE(backend->windows().empty());
}

}  // namespace
