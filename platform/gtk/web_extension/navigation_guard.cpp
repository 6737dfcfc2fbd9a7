// The web process extension: it runs in every web process of the program and sees each request of
// its page before the request is sent (redirects included). The main frame's own loads go only
// where the backend's verdict allows; frames never load the local origin.
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/gtk/web_extension/request_rules.h"

namespace {

using platform::gtk::LocalOrigin;
using platform::gtk::RequestAction;

// Set once, when the web process loads the extension, before any page exists.
LocalOrigin local_origin;

// Enough for every navigation a page can start between two main-frame loads; the oldest is
// forgotten first, and a forgotten verdict fails closed.
constexpr std::size_t MAX_VERDICTS = 256;

// What the extension keeps of one page: the backend's verdicts, by address without fragment, and
// the last main-frame address the page sent.
class PageState {
 public:
  void add(std::string address, bool allowed) {
    auto [entry, inserted] = verdicts_.insert_or_assign(address, allowed);
    if (!inserted) return;
    order_.push_back(std::move(address));
    if (order_.size() > MAX_VERDICTS) {
      verdicts_.erase(order_.front());
      order_.pop_front();
    }
  }
  std::optional<bool> find(const std::string& address) const {
    auto found = verdicts_.find(address);
    if (found == verdicts_.end()) return std::nullopt;
    return found->second;
  }
  std::string top_document;

 private:
  std::map<std::string, bool> verdicts_;
  std::deque<std::string> order_;
};

constexpr const char* STATE_KEY = "navigation-state";

PageState& state_of(WebKitWebPage* page) {
  auto* state = static_cast<PageState*>(g_object_get_data(G_OBJECT(page), STATE_KEY));
  if (!state) {
    state = new PageState;
    g_object_set_data_full(G_OBJECT(page), STATE_KEY, state,
                           [](gpointer data) { delete static_cast<PageState*>(data); });
  }
  return *state;
}

void send_to_view(WebKitWebPage* page, std::string_view name, GVariant* parameters) {
  const std::string text(name);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(text.c_str(), parameters),
                                       nullptr, nullptr, nullptr);
}

// Web process main thread, before the request (or its redirect) is sent. TRUE cancels it.
gboolean handle_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                             WebKitURIResponse* redirected_response, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  const char* page_uri = webkit_web_page_get_uri(page);
  const char* redirected_from =
      redirected_response ? webkit_uri_response_get_uri(redirected_response) : nullptr;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* fetch_dest =
      headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  PageState& state = state_of(page);
  const platform::gtk::RequestFacts facts{uri, page_uri ? page_uri : "",
                                          redirected_from ? redirected_from : "",
                                          fetch_dest ? fetch_dest : "", state.top_document};
  const RequestAction action = platform::gtk::decide_request(
      local_origin, facts, state.find(std::string(platform::gtk::without_fragment(uri))));
  g_debug("request %s (page %s, top %s, redirected from %s, dest %s): %d", uri,
          facts.page_uri.data(), state.top_document.c_str(), facts.redirected_from.data(),
          facts.fetch_dest.data(), static_cast<int>(action));
  if (action == RequestAction::send && platform::gtk::is_main_frame_request(facts)) {
    state.top_document = uri;
  }
  switch (action) {
    case RequestAction::send:
      return FALSE;
    case RequestAction::cancel:
      return TRUE;
    case RequestAction::refuse_main: {
      // Cancelling the main frame's own request would commit an empty document in place of the
      // page; a request to the refusing scheme fails instead, and the page stays.
      const std::string refused(uri);
      const std::string refusing = std::string(platform::gtk::REFUSING_SCHEME) + ":refused";
      webkit_uri_request_set_uri(request, refusing.c_str());
      send_to_view(page, platform::gtk::NAVIGATION_REFUSED_MESSAGE,
                   g_variant_new("(s)", refused.c_str()));
      return FALSE;
    }
  }
  return FALSE;
}

// Web process main thread: the backend's verdict for an address the page is about to load.
gboolean handle_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (platform::gtk::NAVIGATION_VERDICT_MESSAGE != webkit_user_message_get_name(message)) {
    return FALSE;
  }
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sb)"))) return TRUE;
  const char* address = nullptr;
  gboolean allowed = FALSE;
  g_variant_get(parameters, "(&sb)", &address, &allowed);
  state_of(page).add(std::string(platform::gtk::without_fragment(address)), allowed != FALSE);
  return TRUE;
}

void handle_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(handle_send_request), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(handle_user_message), nullptr);
  // The backend refuses the main-frame loads of a view whose extension never said it is there.
  send_to_view(page, platform::gtk::EXTENSION_GREETING_MESSAGE, nullptr);
}

}  // namespace

// The engine calls this once per web process, with the backend's "(ss)": the asset scheme and
// the local host name.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE("(ss)"))) {
    const char* scheme = nullptr;
    const char* host = nullptr;
    g_variant_get(data, "(&s&s)", &scheme, &host);
    local_origin = LocalOrigin{scheme, host};
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(handle_page_created), nullptr);
}
