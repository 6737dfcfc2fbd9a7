// The page-side scripts as the descriptor carries them.
#include "platform/runtime/page_scripts.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PageScripts, SixInOrderCoreFirstModulesGuarded) {
  const auto& scripts = platform_page_scripts();
  ASSERT_EQ(scripts.size(), 6u);
  EXPECT_NE(scripts[0].find("invoke"), std::string_view::npos);
  EXPECT_NE(scripts[0].find(BRIDGE_ORIGIN), std::string_view::npos);
  EXPECT_NE(scripts[0].find(DRAG_REGION_ATTRIBUTE), std::string_view::npos);
  // Each module script does nothing without the page object.
  for (std::size_t i = 1; i < scripts.size(); ++i) {
    EXPECT_NE(scripts[i].find("if (!window.__host || !window.__host.core) return;"),
              std::string_view::npos)
        << i;
  }
  // Each of the three replacing scripts talks to its own module's commands.
  EXPECT_NE(scripts[1].find("'dialog:message'"), std::string_view::npos);
  EXPECT_NE(scripts[2].find("'notification:notify'"), std::string_view::npos);
  EXPECT_NE(scripts[3].find("'opener:open_url'"), std::string_view::npos);
  EXPECT_NE(bridge_fallback_script().find(BRIDGE_MESSAGE_HANDLER), std::string_view::npos);
}

}  // namespace
}  // namespace platform
