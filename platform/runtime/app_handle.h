// The application handle: the shared, reference-counted handle to the running application that the
// setup hook, every command and every event handler receive. Copies may be kept and used from any
// thread; handlers the platform stores keep a WeakAppHandle instead.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/base/result.h"
#include "platform/runtime/fatal.h"

namespace platform {

struct AppCore;        // the application's own record (app_core.h), behind the handle
struct AppDescriptor;  // platform/runtime/app_descriptor.h

struct AppHandle {
  std::shared_ptr<AppCore> core;
  explicit operator bool() const { return core != nullptr; }
};

// Another reference to the same application, to be kept by a handler or a thread. Any thread.
inline AppHandle share_app_handle(const AppHandle& app) { return AppHandle{app.core}; }

// A reference that does not keep the application alive. Whatever the platform stores on the
// application's behalf (a window's navigation filter and download handler, a thread that outlives
// the loop) keeps this one: the application owns the backend, which owns those records, so a
// strong handle there would keep the whole circle alive for ever.
struct WeakAppHandle {
  std::weak_ptr<AppCore> core;
};

inline WeakAppHandle weak_app_handle(const AppHandle& app) { return WeakAppHandle{app.core}; }

// The application while something else still holds it; an empty handle once it has ended. Any
// thread.
inline AppHandle lock_app_handle(const WeakAppHandle& weak) { return AppHandle{weak.core.lock()}; }

// The descriptor the application was assembled from; read-only for the application's life.
const AppDescriptor& app_descriptor(const AppHandle& app);

// --- Shared states, found by type -----------------------------------------------------------

// The type-erased registry operations behind the templates below.
std::shared_ptr<void> find_shared_state_erased(const AppHandle& app, std::type_index type);
bool add_shared_state_erased(const AppHandle& app, std::type_index type,
                             std::shared_ptr<void> value);
std::string shared_state_type_name(std::type_index type);

// The registered state of type T; its absence is a fatal error (must-exist form). Any thread.
template <class T>
std::shared_ptr<T> get_shared_state(const AppHandle& app) {
  auto found = find_shared_state_erased(app, std::type_index(typeid(T)));
  if (!found) {
    fatal("shared state " + shared_state_type_name(std::type_index(typeid(T))) +
          " is not registered");
  }
  return std::static_pointer_cast<T>(std::move(found));
}

// The registered state of type T, or nullptr when none is (may-be-absent form). Any thread.
template <class T>
std::shared_ptr<T> find_shared_state(const AppHandle& app) {
  return std::static_pointer_cast<T>(find_shared_state_erased(app, std::type_index(typeid(T))));
}

// Registers `value` under its type while the application runs. A state of that type that is
// already registered stays, and the new value is dropped; the result says whether `value` was
// added. Any thread; the registry's own lock is held only for the insertion.
template <class T>
bool add_shared_state_at_run_time(const AppHandle& app, T value) {
  return add_shared_state_erased(app, std::type_index(typeid(T)),
                                 std::make_shared<T>(std::move(value)));
}

// --- Folders ----------------------------------------------------------------------------------

// The per-user data folder of this application: the user's data folder ($XDG_DATA_HOME, else
// $HOME/.local/share) joined with the descriptor's app_identifier; none when the user's data
// folder cannot be obtained. Nothing is created. Any thread.
std::optional<std::filesystem::path> resolve_app_data_folder(const AppHandle& app);

// The user's Downloads folder: the one the desktop names (the XDG download directory), created
// when it does not exist yet since the user chose it; when there is none or it cannot be made,
// $HOME/Downloads when it exists; else none (callers then fall back to temp_folder). Touches the
// file system, so never on the UI thread.
std::optional<std::filesystem::path> resolve_downloads_folder(const AppHandle& app);

// --- Life of the application --------------------------------------------------------------------

// Ends the event loop; once the modules' exit hooks have run (so what they save reaches the next
// start), the program starts anew with its own arguments: the real backend replaces the process on
// the main thread, the in-memory backend records the start. Returns to the caller at once. Any
// thread.
void relaunch_application(const AppHandle& app);

// Asks the event loop to end; run_event_loop then ends the process with `exit_code`. Any thread.
void exit_application(const AppHandle& app, int exit_code);

// Readies the program to end without its event loop (another program, an installer, takes over):
// the modules' exit hooks run (window placements are saved), then every window is hidden. The exit
// hooks run once in all: a loop that ends later does not run them again. Any thread; off the UI
// thread it waits until the windows are hidden.
void clean_up_before_exit(const AppHandle& app);

// --- Run-time command grants --------------------------------------------------------------------

// Reads `document` as one JSON grant document and adds the commands its permissions allow, for the
// windows and places it names, to the live command grants; entries already there stay. The grants
// are in force when it returns. A document that cannot be read, or that names a permission missing
// from the descriptor's tables, is returned as an error and adds nothing. Any thread.
[[nodiscard]] Result<void> grant_commands_to_origin(const AppHandle& app,
                                                    std::string_view document);

}  // namespace platform
