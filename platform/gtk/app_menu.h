// The application menu that the page builds through the menu commands: menus, submenus, items
// (identifier, text, accelerator) and separators, kept by number; the one set as the application
// menu is shown as the menu bar of every window. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace platform::gtk {

enum class MenuKind : std::uint8_t { menu, submenu, item, separator };

struct MenuNode {
  MenuKind kind = MenuKind::item;
  std::string id;           // what the menu event handler receives for an item
  std::string text;         // the label; "_" marks a mnemonic as in GTK
  std::string accelerator;  // "CmdOrCtrl+Shift+R" style, empty for none
  std::vector<std::uint64_t> children;
};

// What one menu bar shows: its entries in order, each with its depth (1 for the bar's own
// entries, one more inside each submenu).
struct MenuBarLine {
  const MenuNode* node = nullptr;
  int depth = 1;
};

// The deepest submenu a menu bar shows, and the most entries it builds: a page may share one
// submenu many times over, so its entries are counted, not just its levels.
inline constexpr int MAX_MENU_DEPTH = 16;
inline constexpr std::size_t MAX_MENU_BAR_ENTRIES = 2000;

class AppMenu {
 public:
  // menu:new — {"kind": "menu"|"submenu"|"item"|"separator", "id", "text", "accelerator",
  // "items": [numbers]}; answers the new node's number.
  Result<std::uint64_t> create(const nlohmann::json& arguments);
  // menu:append — {"rid": number, "items": [numbers]}. Refuses an item that holds the menu it is
  // appended to, however deep (a menu that would contain itself).
  Result<void> append(const nlohmann::json& arguments);
  // menu:set_text — {"rid", "text"}; menu:set_accelerator — {"rid", "accelerator"}.
  Result<void> set_text(const nlohmann::json& arguments);
  Result<void> set_accelerator(const nlohmann::json& arguments);
  // menu:set_as_app_menu — {"rid"}: a menu becomes the menu bar.
  Result<void> set_as_app_menu(const nlohmann::json& arguments);

  const MenuNode* find(std::uint64_t number) const;
  // The entries the menu bar of the application menu shows, in order: none without an application
  // menu; entries below MAX_MENU_DEPTH and past MAX_MENU_BAR_ENTRIES are left out.
  std::vector<MenuBarLine> menu_bar_lines() const;
  std::optional<std::uint64_t> app_menu() const { return app_menu_; }

 private:
  Result<MenuNode*> node_argument(const nlohmann::json& arguments);
  // Whether `target` is `from` or lies anywhere below it.
  bool holds(std::uint64_t from, std::uint64_t target) const;

  std::map<std::uint64_t, MenuNode> nodes_;
  std::uint64_t next_ = 1;
  std::optional<std::uint64_t> app_menu_;
};

// A GTK accelerator ("<Primary><Shift>r") for an accelerator text such as "CmdOrCtrl+Shift+R",
// "Ctrl+Plus" or "CmdOrCtrl+0"; empty when the text names no key.
std::string gtk_accelerator_text(std::string_view accelerator);

}  // namespace platform::gtk
