#include "platform/gtk/web_view.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/grants/platform_tables.h"
#include "platform/gtk/command_bridge.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/page_scripts.h"

namespace platform::gtk {
namespace {

void deliver(ViewRecord& record, WindowEventKind kind) {
  const auto& deliver_event = record.backend->context().deliver_window_event;
  if (deliver_event) deliver_event(record.id, WindowEvent{kind});
}

gboolean handle_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(*static_cast<ViewRecord*>(data), WindowEventKind::focus_gained);
  return FALSE;
}

gboolean handle_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(*static_cast<ViewRecord*>(data), WindowEventKind::focus_lost);
  return FALSE;
}

gboolean handle_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  const GdkRectangle now{event->x, event->y, event->width, event->height};
  const bool moved = now.x != record.geometry.x || now.y != record.geometry.y;
  const bool resized = now.width != record.geometry.width || now.height != record.geometry.height;
  record.geometry = now;
  if (moved) deliver(record, WindowEventKind::moved);
  if (resized) deliver(record, WindowEventKind::resized);
  return FALSE;
}

gboolean handle_delete(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(*static_cast<ViewRecord*>(data), WindowEventKind::close_requested);
  return FALSE;  // let the window close
}

gboolean handle_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  record.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  record.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  record.iconic = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

void handle_destroy(GtkWidget*, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  record.closed = true;
  // The view outlives this signal a little while its children are torn down: nothing of ours may
  // reach the record after it is forgotten.
  g_signal_handlers_disconnect_by_data(record.view, &record);
  if (record.content) g_signal_handlers_disconnect_by_data(record.content.get(), &record);
  g_signal_handlers_disconnect_by_data(record.window, &record);
  const WindowId id = record.id;
  GtkBackend& backend = *record.backend;
  deliver(record, WindowEventKind::destroyed);
  backend.forget_view(id);
}

// The view's own pinch zoom is off: the program keeps its own zoom level, which a touchpad pinch
// would bypass. (The engine has no zoom keys of its own.)
gboolean handle_view_event(GtkWidget*, GdkEvent* event, gpointer) {
  return gdk_event_get_event_type(event) == GDK_TOUCHPAD_PINCH ? TRUE : FALSE;
}

// window.open and links to new windows: the engine asks for a new view; there is none.
GtkWidget* handle_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void handle_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    show_now(record);
    // A committed load is no longer held up by the page before it.
    record.pending_load.reset();
    const char* uri = webkit_web_view_get_uri(view);
    record.committed_uri = uri ? uri : "";
  }
}

// How soon after the view last loaded its page again a second death of the page's process leaves
// it as it is: a page that takes its process down each time is not loaded in a loop.
constexpr std::int64_t PROCESS_RELOAD_SPACING_US = 10 * G_USEC_PER_SEC;

// A page's process that died (it crashed, or was ended for its memory) leaves the view showing its
// last frame with nothing behind it: no script runs, no key reaches the page, no text is readable.
// The view loads what it showed again, in a new process. A process the program ended itself is
// followed by the program's own load.
void handle_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const std::int64_t now = g_get_monotonic_time();
  if (record.process_reload_at && now - *record.process_reload_at < PROCESS_RELOAD_SPACING_US) {
    return;
  }
  record.process_reload_at = now;
  GtkBackend& backend = *record.backend;
  auto shown = parse_address(backend.canonical(record.committed_uri));
  backend.load_canonical(record, shown ? *shown : record.settings.start_address);
}

// A failed first load shows the window too (the filter's own part runs after this one).
gboolean handle_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  show_now(*static_cast<ViewRecord*>(data));
  return FALSE;
}

GdkRGBA to_gdk(const Rgba& colour) {
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                 colour.alpha / 255.0};
}

void set_window_background(GtkWindow* window, const Rgba& colour) {
  GObjectPtr<GtkCssProvider> provider = adopt_object(gtk_css_provider_new());
  const std::string css = "window { background-color: rgba(" + std::to_string(colour.red) + "," +
                          std::to_string(colour.green) + "," + std::to_string(colour.blue) + "," +
                          std::to_string(colour.alpha / 255.0) + "); }";
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void add_page_scripts(GtkBackend& backend, WebKitUserContentManager* content) {
  for (const std::string& source : backend.context().page_scripts) {
    GObjectPtr<WebKitUserScript> script;
    WebKitUserScript* raw =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, raw);
    webkit_user_script_unref(raw);
  }
  // The fallback channel's own half lives in an isolated world of the top frame only, where no
  // script of the page or of a frame can reach the message handler.
  const std::string fallback(bridge_fallback_script());
  const std::string world(BRIDGE_SCRIPT_WORLD);
  WebKitUserScript* isolated = webkit_user_script_new_for_world(
      fallback.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(content, isolated);
  webkit_user_script_unref(isolated);
}

// The view's settings, made before the view so that it starts with them: the rendering path in
// particular cannot change without the page's process redoing its drawing set-up.
GObjectPtr<WebKitSettings> make_settings(const GtkBackend& backend,
                                         const WebViewWindowSettings& settings) {
  GObjectPtr<WebKitSettings> made = adopt_object(webkit_settings_new());
  WebKitSettings* web = made.get();
  if (!backend.gpu_drawing()) {
    // Compositing on a software GL rasteriser only costs: about 90 MiB more in the page's process
    // and a slower first paint than drawing the page directly.
    webkit_settings_set_hardware_acceleration_policy(web,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_enable_javascript(web, TRUE);
  webkit_settings_set_enable_developer_extras(web, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(web, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(web, FALSE);
  if (backend.page_console_on_stdout()) {
    webkit_settings_set_enable_write_console_messages_to_stdout(web, TRUE);
  }
  if (settings.user_agent) webkit_settings_set_user_agent(web, settings.user_agent->c_str());
  return made;
}

// The record owns this timeout (first_show), so the record is there whenever it fires.
gboolean handle_first_show_deadline(gpointer data) {
  ViewRecord& record = *static_cast<ViewRecord*>(data);
  record.first_show.ended();
  if (!record.closed) show_now(record);
  return G_SOURCE_REMOVE;
}

// How long a window waits for its first page before it is shown with its background alone.
constexpr guint FIRST_SHOW_DEADLINE_MS = 1000;

}  // namespace

void show_when_ready(ViewRecord& record) {
  record.show_pending = true;
  record.first_show =
      SourceOwner(g_timeout_add(FIRST_SHOW_DEADLINE_MS, handle_first_show_deadline, &record));
}

void show_now(ViewRecord& record) {
  if (!record.show_pending) return;
  record.show_pending = false;
  gtk_widget_show(GTK_WIDGET(record.window));
}

void build_window(GtkBackend& backend, ViewRecord& record) {
  const WebViewWindowSettings& settings = record.settings;
  record.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(record.window, settings.title.c_str());
  gtk_window_set_default_size(record.window,
                              static_cast<gint>(std::lround(settings.inner_size.width)),
                              static_cast<gint>(std::lround(settings.inner_size.height)));
  if (settings.min_inner_size || settings.max_inner_size) {
    GdkGeometry geometry{};
    int hints = 0;
    if (settings.min_inner_size) {
      geometry.min_width = static_cast<gint>(std::lround(settings.min_inner_size->width));
      geometry.min_height = static_cast<gint>(std::lround(settings.min_inner_size->height));
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_inner_size) {
      geometry.max_width = static_cast<gint>(std::lround(settings.max_inner_size->width));
      geometry.max_height = static_cast<gint>(std::lround(settings.max_inner_size->height));
      hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(record.window, nullptr, &geometry,
                                  static_cast<GdkWindowHints>(hints));
  }
  if (settings.window_background) set_window_background(record.window, *settings.window_background);

  record.content = adopt_object(webkit_user_content_manager_new());
  add_page_scripts(backend, record.content.get());
  connect_fallback_channel(backend, record);

  record.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context(), "user-content-manager",
      record.content.get(), "settings", make_settings(backend, settings).get(), nullptr));
  if (settings.view_background) {
    const GdkRGBA colour = to_gdk(*settings.view_background);
    webkit_web_view_set_background_color(record.view, &colour);
  }

  record.accelerators = adopt_object(gtk_accel_group_new());
  gtk_window_add_accel_group(record.window, record.accelerators.get());
  record.box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(record.box, GTK_WIDGET(record.view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(record.window), GTK_WIDGET(record.box));

  g_signal_connect(record.window, "focus-in-event", G_CALLBACK(handle_focus_in), &record);
  g_signal_connect(record.window, "focus-out-event", G_CALLBACK(handle_focus_out), &record);
  g_signal_connect(record.window, "configure-event", G_CALLBACK(handle_configure), &record);
  g_signal_connect(record.window, "delete-event", G_CALLBACK(handle_delete), &record);
  g_signal_connect(record.window, "window-state-event", G_CALLBACK(handle_window_state), &record);
  g_signal_connect(record.window, "destroy", G_CALLBACK(handle_destroy), &record);
  g_signal_connect(record.view, "create", G_CALLBACK(handle_create), &record);
  g_signal_connect(record.view, "event", G_CALLBACK(handle_view_event), &record);
  g_signal_connect(record.view, "load-changed", G_CALLBACK(handle_load_changed), &record);
  g_signal_connect(record.view, "web-process-terminated", G_CALLBACK(handle_process_terminated),
                   &record);
  g_signal_connect(record.view, "load-failed", G_CALLBACK(handle_load_failed), &record);
  connect_navigation_guard(record);
}

// --- Window commands ---

void register_window_commands(GtkBackend& backend, PlatformCommandRegistry& registry) {
  GtkBackend* owner = &backend;
  registry.add(std::string(WINDOW_START_DRAGGING_COMMAND), [owner](CommandRequest request) {
    ViewRecord* record = owner->find_view(request.window_id);
    if (!record) {
      answer_command(request, Error{"the window has closed", ErrorKind::window_closed});
      return;
    }
    // The page's mouse press is already over by the time the request arrives: start the move
    // where the pointer is now, with the primary button.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(record->window));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    gint x = 0, y = 0;
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_device_get_position(pointer, nullptr, &x, &y);
    }
    gtk_window_begin_move_drag(record->window, 1, x, y, GDK_CURRENT_TIME);
    answer_command(request, nlohmann::json(nullptr));
  });
  registry.add(std::string(WINDOW_TOGGLE_MAXIMIZE_COMMAND), [owner](CommandRequest request) {
    ViewRecord* record = owner->find_view(request.window_id);
    if (!record) {
      answer_command(request, Error{"the window has closed", ErrorKind::window_closed});
      return;
    }
    if (record->maximized) {
      gtk_window_unmaximize(record->window);
    } else {
      gtk_window_maximize(record->window);
    }
    answer_command(request, nlohmann::json(nullptr));
  });
}

}  // namespace platform::gtk
