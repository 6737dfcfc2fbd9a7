// Downloads: those of a window with a download handler go through it; the others keep the
// engine's defaults.
#include "platform/gtk/downloads.h"

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/runtime/files.h"
#include "platform/runtime/known_folders.h"

namespace platform::gtk {

namespace {

// The engine writes a download under its destination's name with this added, renames the file when
// it is complete and removes it when the download fails, so a failed download leaves nothing under
// its destination (measured with a response cut off midway).
constexpr std::string_view PARTIAL_SUFFIX = ".wkdownload";

// One download routed to a handler, shared by its signal handlers and a destination being chosen.
// UI thread only, but for `handler`, which is called on a worker for the destination.
struct DownloadState {
  DownloadHandler handler;
  DownloadEvent event;
  bool failed = false;
};
using SharedDownload = std::shared_ptr<DownloadState>;

// The destination stage on a worker thread: the worker fills `event` and `go_on`, the UI thread
// reads them once the task has returned.
struct DestinationJob {
  SharedDownload download;
  DownloadHandler handler;
  DownloadEvent event;
  bool go_on = false;
};

SharedDownload& shared_download(gpointer data) { return *static_cast<SharedDownload*>(data); }

// Worker thread (GLib's pool): the engine's default destination and the handler's choice may
// both wait on the file system.
void choose_destination(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& job = *static_cast<DestinationJob*>(data);
  const std::string name =
      job.event.suggested_name.empty() ? std::string("download") : job.event.suggested_name;
  const EnvironmentReader env = process_environment();
  job.event.destination = join_path(default_download_folder(xdg_download_dir(env), env), name);
  job.go_on = job.handler(job.event);
  g_task_return_boolean(task, TRUE);
}

// UI thread: the chosen destination reaches the engine, unless the download ended meanwhile.
void handle_destination_chosen(GObject* source, GAsyncResult* result, gpointer) {
  auto* download = WEBKIT_DOWNLOAD(source);
  auto& job = *static_cast<DestinationJob*>(g_task_get_task_data(G_TASK(result)));
  if (job.download->failed) return;
  GCharPtr uri(job.go_on && !job.event.destination.empty()
                   ? g_filename_to_uri(job.event.destination.c_str(), nullptr, nullptr)
                   : nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return;
  }
  job.download->event.destination = job.event.destination;
  webkit_download_set_destination(download, uri.get());
}

gboolean handle_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  const SharedDownload& state = shared_download(data);
  auto* job = new DestinationJob{state, state->handler, state->event, false};
  job->event.stage = DownloadStage::destination;
  job->event.suggested_name = suggested ? suggested : "";
  job->event.partial_suffix_length = PARTIAL_SUFFIX.size();
  // Answered later: the download waits until its destination is set or it is cancelled.
  GObjectPtr<GTask> task =
      adopt_object(g_task_new(download, nullptr, handle_destination_chosen, nullptr));
  g_task_set_task_data(task.get(), job,
                       [](gpointer job_data) { delete static_cast<DestinationJob*>(job_data); });
  g_task_run_in_thread(task.get(), choose_destination);
  return TRUE;
}

void handle_download_failed(WebKitDownload*, GError*, gpointer data) {
  shared_download(data)->failed = true;
}

void handle_download_finished(WebKitDownload* download, gpointer data) {
  DownloadState& state = *shared_download(data);
  DownloadEvent event = state.event;
  event.stage = DownloadStage::finished;
  event.success = !state.failed;
  event.destination.clear();
  if (const char* destination = webkit_download_get_destination(download)) {
    GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
    if (path) event.destination = path.get();
  }
  state.handler(event);
}

void free_download_state(gpointer data, GClosure*) { delete static_cast<SharedDownload*>(data); }

void handle_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& backend = *static_cast<GtkBackend*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  ViewRecord* record = view ? backend.find_view(view) : nullptr;
  // Windows without a handler keep the engine's default: the Downloads folder, the suggested name,
  // never overwriting.
  if (!record || !record->settings.download_handler) return;
  static std::uint64_t last_id = 0;  // UI thread only
  auto state = std::make_shared<DownloadState>();
  state->handler = record->settings.download_handler;
  state->event.id = ++last_id;
  WebKitURIRequest* request = webkit_download_get_request(download);
  if (const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr) {
    if (auto parsed = parse_address(backend.canonical(uri))) state->event.source = *parsed;
  }
  // Each handler holds the state; the last one's closure frees its hold with the download.
  auto connect = [&](const char* signal, GCallback callback) {
    g_signal_connect_data(download, signal, callback, new SharedDownload(state),
                          free_download_state, G_CONNECT_DEFAULT);
  };
  connect("decide-destination", G_CALLBACK(handle_decide_destination));
  connect("failed", G_CALLBACK(handle_download_failed));
  connect("finished", G_CALLBACK(handle_download_finished));
  DownloadEvent started = state->event;
  if (!state->handler(started)) webkit_download_cancel(download);
}

}  // namespace

void install_download_routing(GtkBackend& backend) {
  g_signal_connect(backend.web_context(), "download-started", G_CALLBACK(handle_download_started),
                   &backend);
}

}  // namespace platform::gtk
