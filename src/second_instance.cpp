#include "src/second_instance.h"

#include "platform/runtime/debug_log.h"
#include "platform/runtime/window.h"
#include "src/home.h"

namespace tavik {

void handle_second_instance(const platform::AppHandle& app, std::vector<std::string> arguments,
                            std::string working_directory) {
  // A later start only asks for the window; what it was started with is not acted on.
  (void)arguments;
  (void)working_directory;
  const auto main = platform::find_window_by_label(app, MAIN_WINDOW_LABEL);
  if (!main) return;
  // Each step runs whatever became of the one before.
  platform::drop_failure("show the main window", platform::reveal_window(*main));
  platform::drop_failure("restore the main window", platform::restore_window(*main));
  platform::drop_failure("bring the main window to the front",
                         platform::bring_window_to_front(*main));
}

}  // namespace tavik
