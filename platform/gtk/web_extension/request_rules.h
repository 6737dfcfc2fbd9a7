// What the page's web process does with one request before it is sent: the rules of the web
// process extension, kept apart from the engine so that they are tested without one. Pure
// functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::gtk {

// The names the backend and its web process extension share.
inline constexpr std::string_view EXTENSION_GREETING_MESSAGE = "page-ready";
inline constexpr std::string_view NAVIGATION_VERDICT_MESSAGE = "navigation-verdict";
inline constexpr std::string_view NAVIGATION_REFUSED_MESSAGE = "navigation-refused";
// A refused main-frame request is rewritten to this scheme, which the backend answers with an
// error: nothing leaves the machine, and the page stays as it was.
inline constexpr std::string_view REFUSING_SCHEME = "app-refused";

// The local origin as the extension sees it: the asset scheme and the reserved local host name.
struct LocalOrigin {
  std::string asset_scheme;
  std::string host;
};

// One request about to be sent, as the extension sees it.
struct RequestFacts {
  std::string_view uri;
  std::string_view page_uri;         // the page's address: the main frame's load under way
  std::string_view redirected_from;  // the address whose response redirected here, or empty
  std::string_view fetch_dest;       // the Sec-Fetch-Dest header, or empty
  // The last main-frame address the page sent: its top document, or the one on its way. (The
  // engine reports the page's address as the provisional one even after that load failed.)
  std::string_view top_document;
};

enum class RequestAction {
  send,         // unchanged
  refuse_main,  // the main frame's own load, refused: rewritten to the refusing scheme
  cancel,       // any other request that must not be sent
};

// The address without its fragment, which is never sent and does not change a decision.
std::string_view without_fragment(std::string_view uri);

// True when the request is the main frame's own load (or its next redirect).
bool is_main_frame_request(const RequestFacts& facts);

// Decides one request. `verdict` is the backend's decision for the request's address (absent when
// it sent none: a main-frame load then fails closed).
RequestAction decide_request(const LocalOrigin& local, const RequestFacts& facts,
                             std::optional<bool> verdict);

}  // namespace platform::gtk
