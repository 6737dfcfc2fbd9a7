// Downloads: those of a window with a download handler go through it; the others keep the
// engine's defaults.
#include "platform/gtk/downloads.h"

#include <filesystem>

namespace platform::gtk {

namespace {

struct DownloadState {
  DownloadHandler handler;
  ParsedAddress source;
  bool failed = false;
};

std::filesystem::path default_destination(GtkBackend& backend, const std::string& name) {
  auto folder = backend.known_folder(KnownFolder::downloads);
  return (folder ? *folder : std::filesystem::temp_directory_path()) / name;
}

gboolean handle_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  DownloadEvent event;
  event.stage = DownloadStage::started;
  event.source = state.source;
  event.suggested_name = suggested ? suggested : "";
  GtkBackend* backend =
      static_cast<GtkBackend*>(g_object_get_data(G_OBJECT(download), "platform-backend"));
  event.destination = default_destination(
      *backend, event.suggested_name.empty() ? std::string("download") : event.suggested_name);
  if (!state.handler(event)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  GCharPtr uri(g_filename_to_uri(event.destination.c_str(), nullptr, nullptr));
  if (uri) webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void handle_download_failed(WebKitDownload*, GError*, gpointer data) {
  static_cast<DownloadState*>(data)->failed = true;
}

void handle_download_finished(WebKitDownload* download, gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  DownloadEvent event;
  event.stage = DownloadStage::finished;
  event.source = state.source;
  event.success = !state.failed;
  if (const char* destination = webkit_download_get_destination(download)) {
    GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
    event.destination = path ? std::filesystem::path(path.get()) : std::filesystem::path();
  }
  state.handler(event);
}

void free_download_state(gpointer data, GClosure*) { delete static_cast<DownloadState*>(data); }

void handle_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& backend = *static_cast<GtkBackend*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  ViewRecord* record = view ? backend.find_view(view) : nullptr;
  // Windows without a handler keep the engine's default: the Downloads folder, the suggested name,
  // never overwriting.
  if (!record || !record->settings.download_handler) return;
  auto* state = new DownloadState{record->settings.download_handler, {}, false};
  WebKitURIRequest* request = webkit_download_get_request(download);
  if (const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr) {
    if (auto parsed = parse_address(backend.canonical(uri))) state->source = *parsed;
  }
  g_object_set_data(G_OBJECT(download), "platform-backend", &backend);
  // The state lives as long as the download's last handler: freed with the "finished" closure.
  g_signal_connect(download, "decide-destination", G_CALLBACK(handle_decide_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(handle_download_failed), state);
  g_signal_connect_data(download, "finished", G_CALLBACK(handle_download_finished), state,
                        free_download_state, G_CONNECT_DEFAULT);
}

}  // namespace

void install_download_routing(GtkBackend& backend) {
  g_signal_connect(backend.web_context(), "download-started", G_CALLBACK(handle_download_started),
                   &backend);
}

}  // namespace platform::gtk
