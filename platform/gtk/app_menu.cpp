/*
 * Keeps the page's menu entries in a map keyed by numbers handed out from 1 upward, and turns the
 * menu commands' JSON arguments into changes of that map. Creating a node may append items in the
 * same call; append checks every item before linking any and refuses links that would let a node
 * reach itself, so submenus may be shared but no entry contains itself. menu_bar_lines walks the
 * application menu depth first into the flat list a menu bar is built from, and
 * gtk_accelerator_text rewrites accelerator texts in GTK's notation.
 */
#include "platform/gtk/app_menu.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

namespace platform::gtk {
namespace {

// Yields nothing for a non-object, a missing key or a non-string value, so each caller picks its
// own default with value_or or fails.
std::optional<std::string> text_field(const nlohmann::json& arguments, const char* key) {
  if (!arguments.is_object()) return std::nullopt;
  auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Accepts an unsigned or a non-negative signed integer; negatives, fractions, strings and null
// give nothing, so both -1 and 2.0 are refused.
std::optional<std::uint64_t> number_field(const nlohmann::json& value) {
  if (!value.is_number_unsigned() && !value.is_number_integer()) return std::nullopt;
  if (value.is_number_integer() && value.get<std::int64_t>() < 0) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// The pointer points into nodes_ and stays valid until that node is erased.
Result<MenuNode*> AppMenu::node_argument(const nlohmann::json& arguments) {
  if (!arguments.is_object() || !arguments.contains("rid")) return Error{"missing key rid"};
  auto number = number_field(arguments.at("rid"));
  if (!number) return Error{"rid must be a menu number"};
  auto found = nodes_.find(*number);
  if (found == nodes_.end()) return Error{"no menu or item has that number"};
  return &found->second;
}

Result<std::uint64_t> AppMenu::create(const nlohmann::json& arguments) {
  MenuNode node;
  // A missing or non-string kind means an item; an unknown kind fails before any number is used
  // up.
  const std::string kind = text_field(arguments, "kind").value_or("item");
  if (kind == "menu") {
    node.kind = MenuKind::menu;
  } else if (kind == "submenu") {
    node.kind = MenuKind::submenu;
  } else if (kind == "item") {
    node.kind = MenuKind::item;
  } else if (kind == "separator") {
    node.kind = MenuKind::separator;
  } else {
    return Error{"unknown menu kind " + kind};
  }
  node.id = text_field(arguments, "id").value_or("");
  node.text = text_field(arguments, "text").value_or("");
  node.accelerator = text_field(arguments, "accelerator").value_or("");
  // Numbers start at 1 and are never handed out twice: a node erased after a failed append leaves
  // its number spent.
  const std::uint64_t number = next_++;
  nodes_.emplace(number, std::move(node));
  // Items are linked through append itself so they get the same checks; an item or separator given
  // items fails there and is erased again.
  if (arguments.is_object() && arguments.contains("items")) {
    nlohmann::json append_arguments{{"rid", number}, {"items", arguments.at("items")}};
    if (auto appended = append(append_arguments); !appended) {
      nodes_.erase(number);
      return appended.error();
    }
  }
  return number;
}

Result<void> AppMenu::append(const nlohmann::json& arguments) {
  auto parent = node_argument(arguments);
  if (!parent) return parent.error();
  if ((*parent)->kind != MenuKind::menu && (*parent)->kind != MenuKind::submenu) {
    return Error{"only a menu or a submenu holds items"};
  }
  // Cannot be empty: node_argument has already found rid as a number.
  const std::uint64_t parent_number = *number_field(arguments.at("rid"));
  // Without items the list is empty and append succeeds without change.
  const nlohmann::json items = arguments.value("items", nlohmann::json::array());
  if (!items.is_array()) return Error{"items must be a list of numbers"};
  std::vector<std::uint64_t> numbers;
  // Every item is checked before any is linked, so a bad entry anywhere leaves children unchanged.
  // The same number may appear more than once, and one submenu may sit under several parents.
  for (const auto& item : items) {
    auto number = number_field(item);
    if (!number || !nodes_.contains(*number)) return Error{"items must name existing entries"};
    if (nodes_.at(*number).kind == MenuKind::menu) return Error{"a menu cannot be an item"};
    // If submenu 2 already holds 3, appending 2 to 3 asks holds(2, 3), which is true, and is
    // refused; appending a node to itself is refused the same way.
    if (holds(*number, parent_number)) return Error{"a menu cannot contain itself"};
    numbers.push_back(*number);
  }
  auto& children = (*parent)->children;
  children.insert(children.end(), numbers.begin(), numbers.end());
  return {};
}

Result<void> AppMenu::set_text(const nlohmann::json& arguments) {
  auto node = node_argument(arguments);
  if (!node) return node.error();
  auto text = text_field(arguments, "text");
  if (!text) return Error{"missing text"};
  (*node)->text = *text;
  return {};
}

Result<void> AppMenu::set_accelerator(const nlohmann::json& arguments) {
  auto node = node_argument(arguments);
  if (!node) return node.error();
  (*node)->accelerator = text_field(arguments, "accelerator").value_or("");
  return {};
}

Result<void> AppMenu::set_as_app_menu(const nlohmann::json& arguments) {
  auto node = node_argument(arguments);
  if (!node) return node.error();
  if ((*node)->kind != MenuKind::menu) return Error{"only a menu can be the application menu"};
  // rid has already been checked as a non-negative integer by node_argument, so this conversion
  // holds.
  app_menu_ = arguments.at("rid").get<std::uint64_t>();
  return {};
}

bool AppMenu::holds(std::uint64_t from, std::uint64_t target) const {
  // Iterative, and each entry visited once: shared submenus cost nothing twice.
  std::vector<std::uint64_t> pending{from};
  std::set<std::uint64_t> seen;
  while (!pending.empty()) {
    const std::uint64_t number = pending.back();
    pending.pop_back();
    // The target is compared before the seen check, so it is found on its first visit; numbers
    // without a node are skipped.
    if (number == target) return true;
    if (!seen.insert(number).second) continue;
    if (const MenuNode* node = find(number)) {
      pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
  }
  return false;
}

std::vector<MenuBarLine> AppMenu::menu_bar_lines() const {
  std::vector<MenuBarLine> lines;
  const MenuNode* root = app_menu_ ? find(*app_menu_) : nullptr;
  if (!root) return lines;
  // Depth first with an explicit stack of (entry, depth), children pushed in reverse so that they
  // come out in order.
  std::vector<std::pair<std::uint64_t, int>> pending;
  const auto push_children = [&](const MenuNode& node, int depth) {
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
      pending.emplace_back(*child, depth);
    }
  };
  push_children(*root, 1);
  // The cap counts lines emitted, so a submenu shared many times stops the list at
  // MAX_MENU_BAR_ENTRIES lines.
  while (!pending.empty() && lines.size() < MAX_MENU_BAR_ENTRIES) {
    const auto [number, depth] = pending.back();
    pending.pop_back();
    const MenuNode* node = find(number);
    // Unknown numbers, menus and entries deeper than MAX_MENU_DEPTH are skipped; a deep submenu is
    // skipped together with its children.
    if (!node || node->kind == MenuKind::menu || depth > MAX_MENU_DEPTH) continue;
    lines.push_back({node, depth});
    if (node->kind == MenuKind::submenu) push_children(*node, depth + 1);
  }
  return lines;
}

const MenuNode* AppMenu::find(std::uint64_t number) const {
  auto found = nodes_.find(number);
  return found == nodes_.end() ? nullptr : &found->second;
}

std::string gtk_accelerator_text(std::string_view accelerator) {
  std::string modifiers;
  std::string key;
  std::size_t start = 0;
  // Allowing start to equal the size lets a trailing "+" yield its last part. In "Ctrl++", part
  // "ctrl" adds <Primary>, start moves to 5, the "+" found there is the last character, so the
  // part is "+" and the result "<Primary>plus".
  while (start <= accelerator.size()) {
    std::size_t end = accelerator.find('+', start);
    // A "+" as the key itself ("Ctrl++") leaves an empty part before the last "+".
    if (end == start && end + 1 == accelerator.size()) end = accelerator.size();
    if (end == std::string_view::npos) end = accelerator.size();
    const std::string part = lower(accelerator.substr(start, end - start));
    start = end + 1;
    // Empty parts, as in an empty text, are skipped.
    if (part.empty()) continue;
    if (part == "cmdorctrl" || part == "commandorcontrol" || part == "ctrl" || part == "control" ||
        part == "cmd" || part == "command" || part == "primary") {
      modifiers += "<Primary>";
    } else if (part == "shift") {
      modifiers += "<Shift>";
    } else if (part == "alt" || part == "option") {
      modifiers += "<Alt>";
    } else if (part == "super" || part == "meta") {
      modifiers += "<Super>";
    } else if (part == "plus" || part == "+") {
      key = "plus";
    } else if (part == "-" || part == "minus") {
      key = "minus";
    } else if (part == "=" || part == "equal") {
      key = "equal";
    } else if (part.size() == 1) {
      key = part;
    } else {
      // Named keys (F5, Escape, Delete, …) in GTK's own spelling: first letter upper case.
      key = part;
      key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    }
  }
  // A text of modifiers only, such as "Ctrl+Shift", names no key and yields empty.
  if (key.empty()) return {};
  return modifiers + key;
}

}  // namespace platform::gtk
