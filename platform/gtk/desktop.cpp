// The desktop services of the backend: notices (libnotify), the system opener and the user's
// folders.
#include <libnotify/notify.h>

#include "platform/gtk/gtk_backend.h"
#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/known_folders.h"

namespace platform::gtk {

Result<void> GtkBackend::show_desktop_notice(const std::string& title, const std::string& body) {
  // Called on the notices worker thread only: talking to the daemon may block for a long time.
  std::lock_guard lock(notices_mutex_);
  std::call_once(notices_ready_, [this] {
    std::string name = "app";
    if (context_.descriptor && !context_.descriptor->product_identity.display_name.empty()) {
      name = context_.descriptor->product_identity.display_name;
    }
    notify_init(name.c_str());
  });
  if (!notify_is_initted())
    return Error{"the notification library did not start", ErrorKind::not_available};
  GObjectPtr<NotifyNotification> notice =
      adopt_object(notify_notification_new(title.c_str(), body.c_str(), nullptr));
  // Names the installed desktop entry, from which the notification server takes the name and icon.
  if (context_.descriptor && !context_.descriptor->app_settings.app_identifier.empty()) {
    notify_notification_set_hint_string(notice.get(), "desktop-entry",
                                        context_.descriptor->app_settings.app_identifier.c_str());
  }
  GErrorSlot error;
  if (!notify_notification_show(notice.get(), error.out())) {
    return Error{std::string("the notice was not shown: ") + error.message(),
                 ErrorKind::not_available};
  }
  return {};
}

Result<void> GtkBackend::open_with_system_handler(const std::string& address) {
  GErrorSlot error;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, error.out())) {
    return Error{std::string("no handler opened the address: ") + error.message(),
                 ErrorKind::system};
  }
  return {};
}

std::optional<std::filesystem::path> GtkBackend::known_folder(KnownFolder folder) {
  const EnvironmentReader env = process_environment();
  switch (folder) {
    case KnownFolder::user_data:
      return xdg_data_home(env);
    case KnownFolder::downloads:
      return xdg_download_dir(env);
  }
  return std::nullopt;
}

}  // namespace platform::gtk
