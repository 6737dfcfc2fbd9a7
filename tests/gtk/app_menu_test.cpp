/*
 * Tests AppMenu, which creates menu entries from JSON requests, numbers each one, and links them
 * through "items" lists given at creation or by append. One entry of kind "menu" can be chosen as
 * the application menu and then flattened into menu-bar lines. The tests check that malformed or
 * cycle-forming requests are refused without changing anything. They also check that flattening
 * stays within its depth and entry caps, and how accelerator text becomes GTK spelling.
 */
#include "platform/gtk/app_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace platform::gtk {
namespace {

TEST(AppMenu, BuildsAMenuBarFromNumberedEntries) {
  AppMenu menu;
  // create returns the new entry's number. Later requests name entries by that number, under "rid"
  // for the target and "items" for children.
  auto item = menu.create(
      {{"kind", "item"}, {"id", "reload"}, {"text", "새로 고침"}, {"accelerator", "CmdOrCtrl+R"}});
  ASSERT_TRUE(item.ok());
  // Children can be given at creation through "items", with no separate append.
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
  // Every refused request above left the application menu unset.
  EXPECT_FALSE(menu.app_menu().has_value());
}

// A submenu can never come to hold itself, directly or through others.
TEST(AppMenu, RefusesCycles) {
  AppMenu menu;
  const auto a = menu.create({{"kind", "submenu"}}).value();
  const auto b = menu.create({{"kind", "submenu"}, {"items", {a}}}).value();
  const auto c = menu.create({{"kind", "submenu"}, {"items", {b}}}).value();
  const auto item = menu.create({{"kind", "item"}}).value();
  struct Case {
    std::uint64_t parent;
    std::vector<std::uint64_t> items;
    bool accepted;
    const char* comment;
  };
  const Case cases[] = {
      {a, {a, a, a, a}, false, "a submenu into itself"},
      {a, {c}, false, "through two others"},
      {a, {item, b}, false, "a cycle later in the list; nothing of the list is added"},
      {c, {a, item}, true, "a shared submenu is no cycle"},
  };
  // The children are copied before each append, so a refusal can be shown to change nothing. In
  // the third case, item is valid but b already holds a, so the whole list is refused and item is
  // not added either.
  for (const Case& k : cases) {
    const auto before = menu.find(k.parent)->children;
    // c taking a is accepted: c holds b, which holds a, but a holds nothing of c. The result is a
    // shared entry, not a loop.
    EXPECT_EQ(menu.append({{"rid", k.parent}, {"items", k.items}}).ok(), k.accepted) << k.comment;
    if (!k.accepted) {
      EXPECT_EQ(menu.find(k.parent)->children, before) << k.comment;
    }
  }
}

// The bar lists its entries in order with their depths, and stops at the depth and entry caps
// however much a page shares its submenus.
TEST(AppMenu, MenuBarLinesAreBounded) {
  AppMenu menu;
  EXPECT_TRUE(menu.menu_bar_lines().empty());
  const auto leaf = menu.create({{"kind", "item"}, {"id", "x"}}).value();
  const auto view = menu.create({{"kind", "submenu"}, {"items", {leaf}}}).value();
  const auto sep = menu.create({{"kind", "separator"}}).value();
  const auto root = menu.create({{"kind", "menu"}, {"items", {view, sep}}}).value();
  ASSERT_TRUE(menu.set_as_app_menu({{"rid", root}}).ok());
  std::vector<std::pair<const MenuNode*, int>> lines;
  for (const auto& line : menu.menu_bar_lines()) lines.emplace_back(line.node, line.depth);
  // Lines come in pre-order with depth 1 for the root's children. The root itself is not listed,
  // and the leaf follows its submenu before the separator.
  EXPECT_EQ(lines, (std::vector<std::pair<const MenuNode*, int>>{
                       {menu.find(view), 1}, {menu.find(leaf), 2}, {menu.find(sep), 1}}));

  // Thirty levels, each holding the one below four times: 4^30 entries if nothing stopped it.
  std::uint64_t below = menu.create({{"kind", "item"}}).value();
  for (int level = 0; level < 30; ++level) {
    // Each level holds the previous one four times, so an unbounded walk over 30 levels would
    // visit 4^30, about 1.15e18, entries.
    below = menu.create({{"kind", "submenu"}, {"items", {below, below, below, below}}}).value();
  }
  const auto wide = menu.create({{"kind", "menu"}, {"items", {below}}}).value();
  ASSERT_TRUE(menu.set_as_app_menu({{"rid", wide}}).ok());
  const auto bounded = menu.menu_bar_lines();
  // The walk must stop at exactly MAX_MENU_BAR_ENTRIES lines while still having reached
  // MAX_MENU_DEPTH.
  EXPECT_EQ(bounded.size(), MAX_MENU_BAR_ENTRIES);
  int deepest = 0;
  for (const auto& line : bounded) deepest = std::max(deepest, line.depth);
  EXPECT_EQ(deepest, MAX_MENU_DEPTH);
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
  // CmdOrCtrl, CommandOrControl and Ctrl all become <Primary>. "Plus", "+" and the final "+" of
  // "++" all name the key "plus". Letter keys are lowercased while F keys keep their case. Empty
  // text and modifiers alone give an empty string.
  for (const auto& c : cases) EXPECT_EQ(gtk_accelerator_text(c.text), c.gtk) << c.text;
}

}  // namespace
}  // namespace platform::gtk
