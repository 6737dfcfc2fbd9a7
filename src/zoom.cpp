#include "src/zoom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/runtime/command_request.h"
#include "platform/runtime/debug_log.h"
#include "platform/runtime/files.h"
#include "src/company_server.h"
#include "src/home.h"

namespace tavik {
namespace {

// Tells the hosted page the factor; does nothing on a page without the hook.
constexpr std::string_view ZOOM_SCRIPT_START = "window.__tavikZoom && window.__tavikZoom(";

bool matches(double factor, double level) { return std::abs(factor - level) < ZOOM_TOLERANCE; }

bool matches_a_level(double factor) {
  return std::any_of(ZOOM_LEVELS.begin(), ZOOM_LEVELS.end(),
                     [&](double level) { return matches(factor, level); });
}

}  // namespace

std::optional<std::filesystem::path> zoom_file_path(const platform::AppHandle& app) {
  const auto folder = shell_data_folder(app);
  if (!folder) return std::nullopt;
  return platform::join_path(*folder, ZOOM_FILE_NAME);
}

std::string zoom_text(double factor) {
  char buffer[400];
  // Fixed notation with no precision given is the shortest text that reads back exactly.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed);
  if (error != std::errc()) return "1";
  return std::string(buffer, end);
}

std::optional<double> parse_zoom_text(std::string_view text) {
  std::string_view number = trim_white_space(text);
  // from_chars takes a minus sign but not a plus sign.
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    if (number.starts_with('-')) return std::nullopt;
  }
  // Only digits, a point and an exponent: no "inf", "nan" or hexadecimal forms.
  if (number.empty() || number.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::general);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

void restore_zoom(const platform::AppHandle& app, const platform::Window& main_window) {
  double factor = 1.0;
  if (const auto path = zoom_file_path(app)) {
    if (const auto text = platform::read_text_file(*path, ZOOM_FILE_CAP)) {
      // The number as read, not the level it matches, so the file decides exactly.
      if (const auto candidate = parse_zoom_text(*text); candidate && matches_a_level(*candidate)) {
        factor = *candidate;
      }
    }
  }
  // A ZoomLevel already registered stays; this value is then dropped.
  (void)platform::add_shared_state_at_run_time(
      app, ZoomLevel{platform::SharedValue<double>(factor), {}});
  if (std::abs(factor - 1.0) > ZOOM_TOLERANCE) {
    platform::drop_failure("restore the zoom", platform::change_view_zoom(main_window, factor));
  }
}

namespace {

void write_zoom_file(const platform::AppHandle& app, const std::string& text) {
  const auto path = zoom_file_path(app);
  if (!path) return;
  if (const auto folder = platform::parent_folder(*path)) {
    platform::drop_failure("create the zoom file's folder", platform::make_directories(*folder));
  }
  platform::drop_failure("save the zoom", platform::write_text_file(*path, text));
}

// Worker: writes the waiting text until none is left, so writes never overtake one another.
void write_waiting_zoom(const platform::AppHandle& app, ZoomLevel& zoom) {
  for (;;) {
    std::string text;
    {
      auto queue = platform::lock_shared_value(zoom.file_queue);
      if (!queue->waiting) {
        queue->writing = false;
        return;
      }
      text = std::move(*queue->waiting);
      queue->waiting.reset();
    }
    write_zoom_file(app, text);
  }
}

}  // namespace

void apply_zoom(const platform::AppHandle& app, double factor) {
  std::string text = zoom_text(factor);
  if (const auto main_window = platform::find_window_by_label(app, MAIN_WINDOW_LABEL)) {
    platform::drop_failure("apply the zoom", platform::change_view_zoom(*main_window, factor));
    platform::drop_failure(
        "tell the page the zoom",
        platform::run_page_script(*main_window, std::string(ZOOM_SCRIPT_START) + text + ")"));
  }
  const auto zoom = platform::find_shared_state<ZoomLevel>(app);
  if (!zoom) {
    write_zoom_file(app, text);
    return;
  }
  platform::replace_shared_value(zoom->zoom_factor, factor);
  {
    auto queue = platform::lock_shared_value(zoom->file_queue);
    queue->waiting = std::move(text);
    if (queue->writing) return;  // the running worker picks the new text up
    queue->writing = true;
  }
  (void)platform::start_command_task(app, [app, zoom] { write_waiting_zoom(app, *zoom); });
}

void step_zoom(const platform::AppHandle& app, int step) {
  double current = 1.0;
  if (const auto zoom = platform::find_shared_state<ZoomLevel>(app)) {
    current = platform::copy_shared_value(zoom->zoom_factor);
  }
  const auto found = std::find_if(ZOOM_LEVELS.begin(), ZOOM_LEVELS.end(),
                                  [&](double level) { return matches(current, level); });
  const long index = found == ZOOM_LEVELS.end() ? static_cast<long>(DEFAULT_ZOOM_INDEX)
                                                : static_cast<long>(found - ZOOM_LEVELS.begin());
  const long last = static_cast<long>(ZOOM_LEVELS.size()) - 1;
  const long next = std::clamp(index + step, 0L, last);
  apply_zoom(app, ZOOM_LEVELS[static_cast<std::size_t>(next)]);
}

}  // namespace tavik
