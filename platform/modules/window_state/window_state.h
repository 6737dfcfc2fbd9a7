// Window-state persistence: every window gets its saved placement back when it is created, and its
// placement is saved when it closes and when the application ends, in one JSON file in the
// application's data folder keyed by window label.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/runtime/shell_module.h"
#include "platform/runtime/window_types.h"

namespace platform {

inline constexpr std::string_view WINDOW_STATE_MODULE = "window-state";
inline constexpr std::string_view DEFAULT_WINDOW_STATE_FILE = ".window-state.json";

// The kinds of state kept, as bit flags.
enum WindowStateKind : std::uint32_t {
  WINDOW_STATE_SIZE = 1u << 0,
  WINDOW_STATE_POSITION = 1u << 1,
  WINDOW_STATE_MAXIMIZED = 1u << 2,
  WINDOW_STATE_VISIBLE = 1u << 3,
  WINDOW_STATE_DECORATIONS = 1u << 4,
  WINDOW_STATE_FULLSCREEN = 1u << 5,
  WINDOW_STATE_ALL = (1u << 6) - 1,
};

struct WindowStateOptions {
  std::string file_name{DEFAULT_WINDOW_STATE_FILE};
  std::uint32_t kinds = WINDOW_STATE_ALL;
  std::vector<std::string> excluded_labels;     // never saved or restored
  std::vector<std::string> skip_first_restore;  // saved, but not restored at their first creation
};

// The module with `options` (the defaults: ".window-state.json", every kind, no exclusions).
ShellModule persist_window_placement(WindowStateOptions options = {});

// The file's content: one placement per window label. Unknown keys are ignored when reading.
using SavedPlacements = std::map<std::string, WindowPlacement, std::less<>>;
std::string window_state_text(const SavedPlacements& placements);
[[nodiscard]] Result<SavedPlacements> parse_window_state(std::string_view text);

}  // namespace platform
