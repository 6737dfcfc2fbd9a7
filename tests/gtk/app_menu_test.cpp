#include "platform/gtk/app_menu.h"

#include <gtest/gtest.h>

namespace platform::gtk {
namespace {

TEST(AppMenu, BuildsAMenuBarFromNumberedEntries) {
  AppMenu menu;
  auto item = menu.create(
      {{"kind", "item"}, {"id", "reload"}, {"text", "새로 고침"}, {"accelerator", "CmdOrCtrl+R"}});
  ASSERT_TRUE(item.ok());
  auto sub = menu.create({{"kind", "submenu"}, {"text", "보기"}, {"items", {*item}}});
  ASSERT_TRUE(sub.ok());
  auto root = menu.create({{"kind", "menu"}, {"items", {*sub}}});
  ASSERT_TRUE(root.ok());
  ASSERT_TRUE(menu.set_as_app_menu({{"rid", *root}}).ok());
  EXPECT_EQ(menu.app_menu(), *root);
  EXPECT_EQ(menu.find(*sub)->children, std::vector<std::uint64_t>{*item});
  EXPECT_EQ(menu.find(*item)->id, "reload");
  ASSERT_TRUE(menu.set_text({{"rid", *item}, {"text", "다시"}}).ok());
  EXPECT_EQ(menu.find(*item)->text, "다시");
}

TEST(AppMenu, RefusesMalformedRequests) {
  AppMenu menu;
  auto item = menu.create({{"kind", "item"}, {"id", "a"}});
  auto root = menu.create({{"kind", "menu"}});
  ASSERT_TRUE(item.ok() && root.ok());
  EXPECT_FALSE(menu.create({{"kind", "window"}}).ok());                  // unknown kind
  EXPECT_FALSE(menu.append({{"rid", *item}, {"items", {*root}}}).ok());  // items hold nothing
  EXPECT_FALSE(menu.append({{"rid", *root}, {"items", {99}}}).ok());     // no such entry
  EXPECT_FALSE(menu.append({{"rid", *root}, {"items", {*root}}}).ok());  // a menu is no item
  EXPECT_FALSE(menu.set_as_app_menu({{"rid", *item}}).ok());             // only a menu
  EXPECT_FALSE(menu.set_text({{"rid", -1}, {"text", "x"}}).ok());        // not a number
  EXPECT_FALSE(menu.app_menu().has_value());
}

TEST(AppMenu, AcceleratorsInGtkSpelling) {
  struct Case {
    const char* text;
    const char* gtk;
  };
  const Case cases[] = {
      {"CmdOrCtrl+R", "<Primary>r"},
      {"Ctrl+Shift+R", "<Primary><Shift>r"},
      {"CmdOrCtrl+Plus", "<Primary>plus"},
      {"CmdOrCtrl+=", "<Primary>equal"},
      {"CmdOrCtrl+-", "<Primary>minus"},
      {"CmdOrCtrl+0", "<Primary>0"},
      {"CommandOrControl++", "<Primary>plus"},
      {"F5", "F5"},
      {"Alt+F4", "<Alt>F4"},
      {"", ""},
      {"Ctrl", ""},  // modifiers alone name no key
  };
  for (const auto& c : cases) EXPECT_EQ(gtk_accelerator_text(c.text), c.gtk) << c.text;
}

}  // namespace
}  // namespace platform::gtk
