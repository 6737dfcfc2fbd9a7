#include "platform/gtk/navigation_guard.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/local_address.h"
#include "platform/gtk/web_extension/request_rules.h"
#include "platform/runtime/clock.h"

namespace platform::gtk {
namespace {

// Enough for every navigation a page starts between two main-frame loads.
constexpr std::size_t MAX_DECISIONS = 64;

bool starts_with_scheme(std::string_view uri, std::string_view scheme) {
  return uri.size() > scheme.size() && uri.substr(0, scheme.size()) == scheme &&
         uri[scheme.size()] == ':';
}

NavigationDecision& decide(ViewRecord& record, std::string_view engine_uri, bool user_gesture) {
  GtkBackend& backend = *record.backend;
  NavigationDecision decision;
  decision.engine_address = std::string(without_fragment(engine_uri));
  // The program's own loads (the start page, a reload, a server switch) count as the user's.
  decision.user_gesture = user_gesture || record.program_load == decision.engine_address;
  if (auto target = parse_address(backend.canonical(engine_uri))) {
    decision.target = std::move(target).value();
    const NavigationFilter& filter = record.settings.navigation_filter;
    decision.allowed = !filter || filter.decide(decision.target);
    // The local origin is served from the asset table, never from the network.
    decision.from_network_local =
        !starts_with_scheme(engine_uri, ASSET_SCHEME) && decision.target.scheme() == "http" &&
        decision.target.hostname() == backend.local_host() && decision.target.port().empty();
  }
  record.decisions.push_back(std::move(decision));
  if (record.decisions.size() > MAX_DECISIONS) record.decisions.pop_front();
  return record.decisions.back();
}

// The newest decision for the address, else a decision made now (fail closed to the filter).
NavigationDecision& find_or_decide(ViewRecord& record, std::string_view engine_uri) {
  const std::string_view key = without_fragment(engine_uri);
  for (auto it = record.decisions.rbegin(); it != record.decisions.rend(); ++it) {
    if (it->engine_address == key) return *it;
  }
  return decide(record, engine_uri, false);
}

bool may_load(const NavigationDecision& decision) {
  return decision.allowed && !decision.from_network_local;
}

// A main-frame navigation that did not load: hand the refusal on, or load what may load in the
// way it may (the local origin from the assets; a navigation whose verdict the page's process
// never had, once).
void settle(ViewRecord& record, NavigationDecision& decision) {
  if (decision.settled) return;
  decision.settled = true;
  if (decision.allowed) {
    if (!decision.from_network_local) {
      if (record.retried_address == decision.engine_address) return;
      record.retried_address = decision.engine_address;
    }
    record.backend->load_canonical(record, decision.target);
    return;
  }
  const NavigationFilter& filter = record.settings.navigation_filter;
  if (filter.refused && record.hand_offs.admit(decision.user_gesture, monotonic_now())) {
    filter.refused(decision.target);
  }
}

void send_verdict(ViewRecord& record, const NavigationDecision& decision) {
  const std::string name(NAVIGATION_VERDICT_MESSAGE);
  webkit_web_view_send_message_to_page(
      record.view,
      webkit_user_message_new(name.c_str(), g_variant_new("(sb)", decision.engine_address.c_str(),
                                                          may_load(decision) ? TRUE : FALSE)),
      nullptr, nullptr, nullptr);
}

// The last line: a main-frame response whose navigation should not have been sent.
gboolean check_main_frame_response(ViewRecord& record, WebKitPolicyDecision* policy) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(policy);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const char* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (record.settings.navigation_filter && !record.extension_greeted) {
    // Without the extension nothing was decided before sending; show nothing rather than let the
    // filter be passed by.
    if (!record.backend->extension_missing_reported) {
      record.backend->extension_missing_reported = true;
      std::fprintf(stderr,
                   "the web process extension did not start (looked in %s): pages of a "
                   "filtered window are not shown\n",
                   web_extension_folder().c_str());
    }
    webkit_policy_decision_ignore(policy);
    return TRUE;
  }
  NavigationDecision& decision = find_or_decide(record, uri ? uri : "");
  if (may_load(decision)) return FALSE;
  webkit_policy_decision_ignore(policy);
  settle(record, decision);
  return TRUE;
}

gboolean handle_decide_policy(WebKitWebView*, WebKitPolicyDecision* policy,
                              WebKitPolicyDecisionType type, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return check_main_frame_response(record, policy);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // Some frame's navigation, or a redirect of one: decided now, before its request exists; only
  // the page's process can tell whether it is the main frame's, and applies the verdict there.
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(policy));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationDecision& decision =
      decide(record, uri ? uri : "", webkit_navigation_action_is_user_gesture(action) != FALSE);
  // The verdict reaches the page's process before the navigation it is about: both go the same way.
  send_verdict(record, decision);
  return FALSE;
}

gboolean handle_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  const std::string_view name = webkit_user_message_get_name(message);
  if (name == EXTENSION_GREETING_MESSAGE) {
    record.extension_greeted = true;
    return TRUE;
  }
  if (name != NAVIGATION_REFUSED_MESSAGE) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return TRUE;
  const char* uri = nullptr;
  g_variant_get(parameters, "(&s)", &uri);
  settle(record, find_or_decide(record, uri));
  return TRUE;
}

gboolean handle_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                            gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  const std::string_view uri = failing_uri ? failing_uri : "";
  // A refused navigation (turned to the refusing scheme, or ignored at its response), a load
  // turned into a download and a stopped load: the page stays, with no error page.
  if (starts_with_scheme(uri, REFUSING_SCHEME) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return TRUE;
  }
  // A main-frame load that failed before any request (a scheme the engine cannot load, such as
  // mailto:): a refused one is handed on and the page stays.
  NavigationDecision& decision = find_or_decide(record, uri);
  if (may_load(decision)) return FALSE;
  settle(record, decision);
  return TRUE;
}

void handle_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& record = *static_cast<ViewRecord*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) record.retried_address.reset();
}

void handle_refusing_request(WebKitURISchemeRequest* request, gpointer) {
  GError* error =
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "the navigation was refused");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

std::string web_extension_folder() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return {};
  return (program.parent_path() / ".." / "lib" / program.filename() / "web-extensions")
      .lexically_normal()
      .string();
}

void install_navigation_guard(GtkBackend& backend) {
  WebKitWebContext* context = backend.web_context();
  const std::string folder = web_extension_folder();
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  // With the engine's sandbox on, a web process sees only what it is given (and a folder that is
  // not there would keep it from starting).
  std::error_code missing;
  if (std::filesystem::is_directory(folder, missing)) {
    webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
  }
  const std::string scheme(ASSET_SCHEME);
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(ss)", scheme.c_str(), backend.local_host().c_str()));
  const std::string refusing(REFUSING_SCHEME);
  webkit_web_context_register_uri_scheme(context, refusing.c_str(), handle_refusing_request,
                                         nullptr, nullptr);
}

void connect_navigation_guard(ViewRecord& record) {
  g_signal_connect(record.view, "decide-policy", G_CALLBACK(handle_decide_policy), &record);
  g_signal_connect(record.view, "user-message-received", G_CALLBACK(handle_user_message), &record);
  g_signal_connect(record.view, "load-failed", G_CALLBACK(handle_load_failed), &record);
  g_signal_connect(record.view, "load-changed", G_CALLBACK(handle_load_changed), &record);
}

}  // namespace platform::gtk
