#include "platform/gtk/command_bridge.h"

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/gtk/local_address.h"
#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/assets.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/page_input.h"
#include "platform/runtime/page_scripts.h"

namespace platform::gtk {
namespace {

struct HeadersFree {
  void operator()(SoupMessageHeaders* headers) const { soup_message_headers_unref(headers); }
};
using HeadersPtr = std::unique_ptr<SoupMessageHeaders, HeadersFree>;

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    webkit_script_message_reply_unref(reply);
  }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

// Finishes a scheme request with a complete answer.
void finish(WebKitURISchemeRequest* request, int status, const char* reason,
            const std::string& content_type, std::string body,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  const auto length = static_cast<gint64>(body.size());
  GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
  GObjectPtr<GInputStream> stream = adopt_object(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response =
      adopt_object(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  HeadersPtr soup_headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers.get(), name.c_str(), value.c_str());
  }
  // The response takes its own reference to the headers.
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// --- The asset scheme ---

// Whether the view is showing, or loading as its top document, one of our local pages. The
// engine's active address is the main frame's provisional one while it loads, so a main-frame load
// of a local page passes; a local page asked for by a frame of a foreign page (or as an image, a
// script of one) finds the foreign page there and is refused.
bool is_for_local_top_document(const GtkBackend& backend, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* active = view ? webkit_web_view_get_uri(view) : nullptr;
  return active && is_asset_address(backend.local_host(), active);
}

// The engine's default context keeps the scheme handlers' data for ever, and may call them until
// the program ends: they hold the backend weakly and answer nothing once it has gone.
std::shared_ptr<GtkBackend> scheme_backend(WebKitURISchemeRequest* request, gpointer data) {
  auto backend = static_cast<std::weak_ptr<GtkBackend>*>(data)->lock();
  if (!backend) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "the program is ending"));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
  return backend;
}

void register_scheme(GtkBackend& backend, const std::string& scheme,
                     WebKitURISchemeRequestCallback handler) {
  webkit_web_context_register_uri_scheme(
      backend.web_context(), scheme.c_str(), handler,
      new std::weak_ptr<GtkBackend>(backend.weak_from_this()),
      [](gpointer data) { delete static_cast<std::weak_ptr<GtkBackend>*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(backend.web_context());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void handle_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto owner = scheme_backend(request, data);
  if (!owner) return;
  GtkBackend& backend = *owner;
  if (!is_for_local_top_document(backend, request)) {
    // The engine does not apply frame-refusing headers to this scheme: the local pages are kept out
    // of foreign pages here, before anything of them is served.
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                        "local pages are shown only as the top document"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string prefix = std::string(ASSET_SCHEME) + "://" + backend.local_host();
  std::string target = uri.substr(0, prefix.size()) == prefix ? uri.substr(prefix.size()) : "";
  if (target.empty() || (target.front() != '/' && target.front() != '?' && target.front() != '#')) {
    finish(request, 404, "Not Found", "text/plain", "", {});
    return;
  }
  if (target.front() != '/') target.insert(0, "/");
  // The answer allows the origin of the window's start address, as a served page would.
  std::string allow_origin = "http://" + backend.local_host();
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    if (ViewRecord* record = backend.find_view(view)) {
      allow_origin = record->settings.start_address.origin_text();
    }
  }
  const AssetProvider* assets = backend.context().descriptor->asset_table.get();
  if (!assets) {
    finish(request, 500, "Internal Server Error", "text/plain", "", {});
    return;
  }
  LocalPageResponse page = serve_local_page(*assets, target, allow_origin);
  std::string body(page.body.begin(), page.body.end());
  finish(request, page.status, page.status == 200 ? "OK" : "Internal Server Error",
         page.content_type.empty() ? std::string("text/html") : page.content_type, std::move(body),
         page.headers);
}

// --- The bridge scheme ---

// Whether the view now shows a document the backend served from its asset table, as its top
// document: only then can a local-origin caller in it be one of our own pages. A local page framed
// by a foreign page leaves the view showing that foreign page.
bool shows_local_page(const ViewRecord& record) {
  return is_asset_address(record.backend->local_host(), record.committed_uri);
}

// Reads a request body for the runtime, once the request is admitted. The engine may hand the body
// over as a stream that waits; it is read asynchronously in chunks, so the UI thread never blocks
// on it, and reading stops at the cap.
struct BodyReader {
  GObjectPtr<GInputStream> stream;
  std::string body;
  std::array<char, 64 * 1024> chunk{};
  PageCommand::BodyDone done;
};

void read_next_chunk(std::unique_ptr<BodyReader> reader);

// UI thread (the default main context).
void handle_body_chunk(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyReader> reader(static_cast<BodyReader*>(data));
  GErrorSlot error;
  const gssize read = g_input_stream_read_finish(reader->stream.get(), result, error.out());
  if (read < 0) {
    reader->done({}, BodyFault::unreadable);
    return;
  }
  if (read == 0) {
    reader->done(std::move(reader->body), BodyFault::none);
    return;
  }
  reader->body.append(reader->chunk.data(), static_cast<std::size_t>(read));
  if (reader->body.size() > MAX_COMMAND_BODY_BYTES) {
    reader->done({}, BodyFault::too_large);
    return;
  }
  read_next_chunk(std::move(reader));
}

void read_next_chunk(std::unique_ptr<BodyReader> reader) {
  GInputStream* stream = reader->stream.get();
  void* buffer = reader->chunk.data();
  const std::size_t size = reader->chunk.size();
  g_input_stream_read_async(stream, buffer, size, G_PRIORITY_DEFAULT, nullptr, handle_body_chunk,
                            reader.release());
}

// The body reader of one request: nothing is read until the runtime has admitted the request.
std::function<void(PageCommand::BodyDone)> body_reader(WebKitURISchemeRequest* request,
                                                       SoupMessageHeaders* headers) {
  goffset declared = headers ? soup_message_headers_get_content_length(headers) : 0;
  auto held = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(ref_object(request));
  return [held, declared](PageCommand::BodyDone done) {
    // A declared length over the cap is refused before a byte is read.
    if (declared > 0 && static_cast<std::uint64_t>(declared) > MAX_COMMAND_BODY_BYTES) {
      done({}, BodyFault::too_large);
      return;
    }
    GInputStream* raw = webkit_uri_scheme_request_get_http_body(held->get());
    if (!raw) {
      done({}, BodyFault::none);
      return;
    }
    auto reader = std::make_unique<BodyReader>();
    reader->stream = adopt_object(raw);
    reader->done = std::move(done);
    read_next_chunk(std::move(reader));
  };
}

void handle_bridge_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto owner = scheme_backend(request, data);
  if (!owner) return;
  GtkBackend& backend = *owner;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const std::string origin = origin_header ? origin_header : "";
  std::vector<std::pair<std::string, std::string>> cors;
  if (!origin.empty()) cors.emplace_back("Access-Control-Allow-Origin", origin);

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string verb = method ? method : "";
  if (verb == "OPTIONS") {
    cors.emplace_back("Access-Control-Allow-Methods", "POST");
    cors.emplace_back("Access-Control-Allow-Headers", "Content-Type");
    finish(request, 204, "No Content", "text/plain", "", cors);
    return;
  }
  // Only a fetch carries the engine's Origin header; a navigation or an image to the bridge
  // address has no caller to check and is answered without reaching anything.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ViewRecord* record = view ? backend.find_view(view) : nullptr;
  if (verb != "POST" || origin.empty() || !record) {
    finish(request, 403, "Forbidden", "application/json", "\"not a command request\"", cors);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string command = path ? path : "";
  if (!command.empty() && command.front() == '/') command.erase(0, 1);
  GCharPtr decoded(g_uri_unescape_string(command.c_str(), nullptr));
  if (decoded) command = decoded.get();

  PageCommand page_command;
  page_command.command = command;
  page_command.read_body = body_reader(request, headers);
  page_command.webview_label = record->settings.label;
  page_command.window_label = record->settings.label;
  page_command.window_id = record->id;
  // The engine's Origin header names the calling document (a frame names its own). Only the asset
  // scheme's own origin, while the view shows one of our local pages as its top document, is a
  // local page; "http://<local host>" is a document from the network like any other.
  page_command.caller_address = backend.canonical(origin);
  page_command.local_page =
      is_asset_address(backend.local_host(), origin) && shows_local_page(*record);
  auto held = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(ref_object(request));
  page_command.reply = [held, cors](Result<nlohmann::json> answer) {
    if (!*held) return;
    if (answer) {
      finish(held->get(), 200, "OK", "application/json", answer->dump(), cors);
    } else {
      finish(held->get(), 400, "Bad Request", "application/json",
             nlohmann::json(answer.error().text).dump(), cors);
    }
    held->reset();
  };
  backend.context().deliver_page_command(std::move(page_command));
}

// --- The fallback channel ---

// The whole text of a string property, NUL characters included, so that nothing after a NUL is
// lost and the runtime sees (and refuses) the NUL itself.
std::string property_text(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value = adopt_object(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value.get()));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return data ? std::string(data, size) : std::string();
}

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  GObjectPtr<JSCValue> value = adopt_object(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

gboolean handle_fallback_message(WebKitUserContentManager*, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  GtkBackend& backend = *record.backend;
  JSCContext* js = jsc_value_get_context(message);
  if (!jsc_value_is_object(message)) {
    return_text(reply, js, R"({"ok":false,"error":"not a command request"})");
    return TRUE;
  }
  const std::string command = property_text(message, "command");
  const std::string body = property_text(message, "body");
  const std::string sent_address = property_text(message, "address");
  const std::string address = backend.canonical(sent_address);
  // The address comes from our own isolated world in the top frame; it is accepted only while it
  // has the origin of what the view itself shows.
  const char* shown = webkit_web_view_get_uri(record.view);
  auto sender = parse_address(address);
  auto current = parse_address(backend.canonical(shown ? shown : ""));
  if (!sender || !current || sender->origin_text() != current->origin_text() ||
      sender->origin_text() == "null") {
    return_text(reply, js,
                nlohmann::json{{"ok", false}, {"error", not_allowed_text(command)}}.dump());
    return TRUE;
  }
  PageCommand page_command;
  page_command.command = command;
  page_command.body = body;
  page_command.webview_label = record.settings.label;
  page_command.window_label = record.settings.label;
  page_command.window_id = record.id;
  page_command.caller_address = address;
  page_command.local_page =
      is_asset_address(backend.local_host(), sent_address) && shows_local_page(record);
  auto held_reply = std::make_shared<ReplyPtr>(webkit_script_message_reply_ref(reply));
  auto held_context = std::make_shared<GObjectPtr<JSCContext>>(ref_object(js));
  page_command.reply = [held_reply, held_context](Result<nlohmann::json> answer) {
    if (!*held_reply) return;
    const nlohmann::json text = answer
                                    ? nlohmann::json{{"ok", true}, {"value", *answer}}
                                    : nlohmann::json{{"ok", false}, {"error", answer.error().text}};
    return_text(held_reply->get(), held_context->get(), text.dump());
    held_reply->reset();
  };
  backend.context().deliver_page_command(std::move(page_command));
  return TRUE;
}

}  // namespace

void register_asset_scheme(GtkBackend& backend) {
  register_scheme(backend, std::string(ASSET_SCHEME), handle_asset_request);
}

void register_bridge_scheme(GtkBackend& backend) {
  register_scheme(backend, std::string(BRIDGE_SCHEME), handle_bridge_request);
}

void connect_fallback_channel(GtkBackend&, ViewRecord& record) {
  const std::string name(BRIDGE_MESSAGE_HANDLER);
  const std::string world(BRIDGE_SCRIPT_WORLD);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      record.content.get(), name.c_str(), world.c_str());
  const std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(record.content.get(), signal.c_str(), G_CALLBACK(handle_fallback_message),
                   &record);
}

}  // namespace platform::gtk
