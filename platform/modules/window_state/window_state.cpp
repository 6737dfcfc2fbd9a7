/*
 * Keeps window placements across runs through three module hooks that share one ModuleState: on
 * creation a window gets its saved entry back, and on a close request or at exit its current
 * placement is merged into the file. Each restore and each save reads the whole file again; a save
 * writes it back with the other windows' entries kept. A missing data folder, or an unreadable or
 * malformed file, quietly counts as no saved placements, and the save discards write failures, so
 * placement problems never reach the application.
 */
#include "platform/modules/window_state/window_state.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/runtime/app_core.h"
#include "platform/runtime/files.h"

namespace platform {
namespace {

struct ModuleState {
  WindowStateOptions options;
  std::mutex mutex;                                  // guards `restored_once`
  // Only labels that passed the exclusion check are recorded; skip_first_restore relies on this to
  // tell a window's first creation from later ones.
  std::set<std::string, std::less<>> restored_once;  // labels created at least once this run
};

bool is_excluded(const WindowStateOptions& options, std::string_view label) {
  return std::find(options.excluded_labels.begin(), options.excluded_labels.end(), label) !=
         options.excluded_labels.end();
}

// No data folder means no file, and callers then do nothing.
std::optional<std::filesystem::path> state_file(const AppHandle& app,
                                                const WindowStateOptions& options) {
  auto folder = resolve_app_data_folder(app);
  if (!folder) return std::nullopt;
  return join_path(*folder, options.file_name);
}

SavedPlacements read_saved(const std::filesystem::path& file) {
  auto text = read_text_file(file);
  if (!text) return {};
  auto parsed = parse_window_state(*text);
  return parsed ? std::move(parsed).value() : SavedPlacements{};
}

// `saved` over `current`, kind by kind, for the kinds the module keeps.
WindowPlacement merge(WindowPlacement current, const WindowPlacement& saved, std::uint32_t kinds) {
  if (kinds & WINDOW_STATE_SIZE) {
    current.width = saved.width;
    current.height = saved.height;
  }
  if (kinds & WINDOW_STATE_POSITION) {
    current.x = saved.x;
    current.y = saved.y;
  }
  if (kinds & WINDOW_STATE_MAXIMIZED) current.maximized = saved.maximized;
  if (kinds & WINDOW_STATE_VISIBLE) current.visible = saved.visible;
  if (kinds & WINDOW_STATE_DECORATIONS) current.decorated = saved.decorated;
  if (kinds & WINDOW_STATE_FULLSCREEN) current.fullscreen = saved.fullscreen;
  return current;
}

void restore(ModuleState& state, const Window& window) {
  const WindowStateOptions& options = state.options;
  if (is_excluded(options, window.label)) return;
  bool first = false;
  {
    std::lock_guard lock(state.mutex);
    // The label counts as created as soon as it is inserted, so a second creation restores even if
    // the first found no file or no entry.
    first = state.restored_once.insert(window.label).second;
  }
  const bool skip = std::find(options.skip_first_restore.begin(), options.skip_first_restore.end(),
                              window.label) != options.skip_first_restore.end();
  if (first && skip) return;
  auto file = state_file(window.app, options);
  if (!file) return;
  const SavedPlacements saved = read_saved(*file);
  auto entry = saved.find(window.label);
  if (entry == saved.end()) return;
  Backend& backend = *core_of(window.app).backend;
  // The current placement is the base, so kinds the module does not keep stay as the window was
  // created.
  auto current = backend.window_placement(window.id);
  if (!current) return;
  (void)backend.apply_window_placement(window.id, merge(*current, entry->second, options.kinds));
}

// Saves the placements of `windows` into the file, keeping the entries of other windows.
void save(const AppHandle& app, const WindowStateOptions& options,
          const std::vector<OpenWindow>& windows) {
  auto file = state_file(app, options);
  if (!file) return;
  SavedPlacements saved = read_saved(*file);
  Backend& backend = *core_of(app).backend;
  bool changed = false;
  for (const OpenWindow& window : windows) {
    if (is_excluded(options, window.label)) continue;
    auto placement = backend.window_placement(window.id);
    if (!placement) continue;
    WindowPlacement base;
    if (auto old = saved.find(window.label); old != saved.end()) base = old->second;
    // The window's live placement goes over its old saved entry, or a default placement when there
    // is none, so kinds not kept keep whatever was saved before.
    saved[window.label] = merge(base, *placement, options.kinds);
    changed = true;
  }
  // When every window is excluded or has no placement, the file stays untouched.
  if (!changed) return;
  if (auto folder = parent_folder(*file)) (void)make_directories(*folder);
  (void)write_text_file(*file, window_state_text(saved));
}

// `entry[key]` into `field` when it is an integer inside the field's range. Large unsigned
// numbers are compared as such, so 2^64 - 1 is refused rather than read as -1.
template <class Field>
bool read_integer(const nlohmann::json& entry, const char* key, Field& field) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_number_integer()) return false;
  // Unsigned values are checked only against the maximum. With a 32-bit signed field, 4294967296
  // is refused instead of being cut down.
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<Field>::max())) return false;
    field = static_cast<Field>(value);
    return true;
  }
  // Negative values are checked against both bounds; -5 is refused for a field whose minimum is 0.
  const auto value = found->get<std::int64_t>();
  if (value < static_cast<std::int64_t>(std::numeric_limits<Field>::min()) ||
      value > static_cast<std::int64_t>(std::numeric_limits<Field>::max())) {
    return false;
  }
  field = static_cast<Field>(value);
  return true;
}

// A missing or non-boolean key leaves the field at its default.
void read_flag(const nlohmann::json& entry, const char* key, bool& field) {
  auto found = entry.find(key);
  if (found != entry.end() && found->is_boolean()) field = found->get<bool>();
}

}  // namespace

std::string window_state_text(const SavedPlacements& placements) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [label, placement] : placements) {
    document[label] = {{"x", placement.x},
                       {"y", placement.y},
                       {"width", placement.width},
                       {"height", placement.height},
                       {"maximized", placement.maximized},
                       {"visible", placement.visible},
                       {"decorated", placement.decorated},
                       {"fullscreen", placement.fullscreen}};
  }
  // Two-space indent. Labels come out in the map's sorted order, so the same placements always
  // give the same text.
  return document.dump(2);
}

Result<SavedPlacements> parse_window_state(std::string_view text) {
  // With exceptions off, bad JSON gives a discarded value instead of throwing, which the next line
  // checks.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) {
    return Error{"the window-state file is not a JSON object"};
  }
  SavedPlacements placements;
  for (const auto& item : document.items()) {
    const nlohmann::json& entry = item.value();
    if (!entry.is_object()) continue;
    WindowPlacement placement;
    // The four numbers must all be there and fit their fields; otherwise the window keeps the
    // placement it is created with.
    const bool numbers = read_integer(entry, "x", placement.x) &&
                         read_integer(entry, "y", placement.y) &&
                         read_integer(entry, "width", placement.width) &&
                         read_integer(entry, "height", placement.height);
    // An entry that fails any number is dropped whole, so the fields already read into this
    // placement are never used.
    if (!numbers) continue;
    read_flag(entry, "maximized", placement.maximized);
    read_flag(entry, "visible", placement.visible);
    read_flag(entry, "decorated", placement.decorated);
    read_flag(entry, "fullscreen", placement.fullscreen);
    placements[item.key()] = placement;
  }
  return placements;
}

ShellModule persist_window_placement(WindowStateOptions options) {
  auto state = std::make_shared<ModuleState>();
  state->options = std::move(options);
  ShellModule module;
  module.name = std::string(WINDOW_STATE_MODULE);
  // The shared_ptr keeps the state alive for as long as any hook holds it.
  module.on_window_created = [state](const Window& window) { restore(*state, window); };
  module.on_window_event = [state](const Window& window, const WindowEvent& event) {
    if (event.kind != WindowEventKind::close_requested) return;
    // A close request saves only the window being closed.
    save(window.app, state->options, {OpenWindow{window.label, window.id}});
  };
  module.on_exit = [state](const AppHandle& app) {
    std::vector<OpenWindow> windows;
    {
      AppCore& core = core_of(app);
      std::lock_guard lock(core.windows_mutex);
      // The window list is copied under the lock and saved outside it, so file and backend work
      // never holds windows_mutex.
      windows = core.windows;
    }
    save(app, state->options, windows);
  };
  return module;
}

}  // namespace platform
