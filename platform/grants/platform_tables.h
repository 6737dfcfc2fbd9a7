// The platform's own permission tables: "core", its nine groups of built-in commands, and one table
// for each module that has commands. A command key names the module and the command,
// "<module>:<command>".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/grants/permission_table.h"

namespace platform {

// Commands the page-side code relies on by key.
// Moves the window while the pointer drags a page element (a custom title bar).
inline constexpr std::string_view WINDOW_START_DRAGGING_COMMAND = "window:start_dragging";
// Maximises the window, or restores it when it is maximised (a double press on a title bar).
inline constexpr std::string_view WINDOW_TOGGLE_MAXIMIZE_COMMAND = "window:toggle_maximize";
// Creates a menu, a submenu or an item; an item carries an identifier, a text and an accelerator.
inline constexpr std::string_view MENU_NEW_COMMAND = "menu:new";
// Appends items or submenus to a menu or submenu.
inline constexpr std::string_view MENU_APPEND_COMMAND = "menu:append";
// Changes an item's text and its keyboard accelerator after it was created.
inline constexpr std::string_view MENU_SET_TEXT_COMMAND = "menu:set_text";
inline constexpr std::string_view MENU_SET_ACCELERATOR_COMMAND = "menu:set_accelerator";
// Makes a menu the application menu (the menu bar of every window).
inline constexpr std::string_view MENU_SET_AS_APP_MENU_COMMAND = "menu:set_as_app_menu";

// Identifier of the window table's permission for the start-dragging command, which its default
// set leaves out.
inline constexpr std::string_view WINDOW_ALLOW_START_DRAGGING = "core:window:allow-start-dragging";
// Identifier of the platform's default command set: the default sets of the nine core groups.
inline constexpr std::string_view CORE_DEFAULT = "core:default";

// The fifteen tables in the order in which they are filed: "core", "core:app", "core:event",
// "core:image", "core:menu", "core:path", "core:resources", "core:tray", "core:webview",
// "core:window", "dialog", "notification", "opener", "updater", "window-state". Every call builds
// fresh tables.
std::vector<std::pair<std::string, PermissionTable>> platform_permission_tables();

}  // namespace platform
