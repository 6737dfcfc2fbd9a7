#include "platform/runtime/app_handle.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/runtime/app_core.h"
#include "platform/runtime/files.h"
#include "platform/runtime/known_folders.h"

namespace platform {

AppCore& core_of(const AppHandle& app) {
  if (!app.core) fatal("an application handle without an application was used");
  return *app.core;
}

const AppDescriptor& app_descriptor(const AppHandle& app) { return *core_of(app).descriptor; }

std::shared_ptr<void> find_shared_state_erased(const AppHandle& app, std::type_index type) {
  AppCore& core = core_of(app);
  std::lock_guard lock(core.states_mutex);
  auto found = core.states.find(type);
  return found == core.states.end() ? nullptr : found->second;
}

bool add_shared_state_erased(const AppHandle& app, std::type_index type,
                             std::shared_ptr<void> value) {
  AppCore& core = core_of(app);
  std::lock_guard lock(core.states_mutex);
  return core.states.emplace(type, std::move(value)).second;
}

std::string shared_state_type_name(std::type_index type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::optional<std::filesystem::path> resolve_app_data_folder(const AppHandle& app) {
  AppCore& core = core_of(app);
  const std::string& identifier = core.descriptor->app_settings.app_identifier;
  // The identifier is compiled in; one that is not a single plain folder name is refused rather
  // than joined into some other folder.
  if (identifier.empty() || identifier == "." || identifier == ".." ||
      identifier.find('/') != std::string::npos) {
    return std::nullopt;
  }
  auto data_home = core.backend->known_folder(KnownFolder::user_data);
  if (!data_home || data_home->empty()) return std::nullopt;
  return join_path(*data_home, identifier);
}

std::optional<std::filesystem::path> resolve_downloads_folder(const AppHandle& app) {
  AppCore& core = core_of(app);
  // A configured folder may not exist before the desktop's first login; a download must not be
  // lost for that.
  if (auto folder = core.backend->known_folder(KnownFolder::downloads);
      folder && !folder->empty() && make_directories(*folder).ok()) {
    return folder;
  }
  return home_downloads_folder(process_environment());
}

void relaunch_application(const AppHandle& app) { core_of(app).backend->relaunch(); }

void exit_application(const AppHandle& app, int exit_code) {
  core_of(app).backend->quit_event_loop(exit_code);
}

Result<void> grant_commands_to_origin(const AppHandle& app, std::string_view document) {
  // The document comes from outside the live grants, so a permission the tables do not know is
  // an error for the caller and adds nothing, never the end of the program.
  return core_of(app).grants->grant_commands_to_origin(document);
}

}  // namespace platform
