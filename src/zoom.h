// The zoom factor of window "main": a ladder of ten levels, the shared state ZoomLevel, and the
// file "zoom" that keeps the factor between runs.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/shared_value.h"
#include "platform/runtime/window.h"

namespace tavik {

inline constexpr std::array<double, 10> ZOOM_LEVELS = {0.67, 0.75, 0.8, 0.9,  1.0,
                                                       1.1,  1.25, 1.5, 1.75, 2.0};
// The index of 1.0, where an unknown factor counts as standing.
inline constexpr std::size_t DEFAULT_ZOOM_INDEX = 4;
// A factor matches a level when it lies strictly closer than this.
inline constexpr double ZOOM_TOLERANCE = 1e-6;
// The file in shell_data_folder that holds the factor as decimal text.
inline constexpr std::string_view ZOOM_FILE_NAME = "zoom";
// It holds one short number: a longer file is not ours and is read as unreadable.
inline constexpr std::size_t ZOOM_FILE_CAP = 256;

// The text waiting for the file "zoom", and whether a worker is writing it.
struct ZoomFileQueue {
  std::optional<std::string> waiting;
  bool writing = false;
};

// Shared state, registered by restore_zoom: the factor of window "main", and the file's writes.
struct ZoomLevel {
  platform::SharedValue<double> zoom_factor{1.0};
  // Writing the file waits on the disk, so a worker does it; steps that come faster than the
  // disk leave only the last factor to write.
  platform::SharedValue<ZoomFileQueue> file_queue;
};

// The path of the file "zoom", or none without shell_data_folder. Any thread.
std::optional<std::filesystem::path> zoom_file_path(const platform::AppHandle& app);

// The factor as the shortest decimal text that reads back as the same number, without exponent or
// trailing zeros ("0.67", "1", "1.25"). Pure.
std::string zoom_text(double factor);

// The number in the text of the file "zoom" (white space around it ignored), or none when the text
// is no decimal number. Pure.
std::optional<double> parse_zoom_text(std::string_view text);

// Setup step (UI thread), right after window "main" is built: registers ZoomLevel with the saved
// factor (1.0 when the file is missing, unreadable or names no level) and sets the view's zoom
// when that factor is not 1.0. Writes nothing.
void restore_zoom(const platform::AppHandle& app, const platform::Window& main_window);

// Sets the factor (UI thread): the view's zoom and the page's zoom hook in window "main" when it is
// open, then ZoomLevel, then the file (on a worker while ZoomLevel is registered). Every failure is
// dropped.
void apply_zoom(const platform::AppHandle& app, double factor);

// Moves the factor `step` levels along the ladder, stopping at either end (UI thread). A factor
// off the ladder counts as 1.0.
void step_zoom(const platform::AppHandle& app, int step);

}  // namespace tavik
