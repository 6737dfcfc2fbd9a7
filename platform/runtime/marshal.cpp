/*
 * Forwards posting to the UI thread, and the UI-thread check, to the backend held by the app's
 * core.
 */
#include "platform/runtime/marshal.h"

#include "platform/runtime/app_core.h"

namespace platform {

bool post_to_ui(const AppHandle& app, Task task) {
  return core_of(app).backend->post_to_ui(std::move(task));
}

bool is_ui_thread(const AppHandle& app) { return core_of(app).backend->is_ui_thread(); }

}  // namespace platform
