#include "platform/gtk/web_extension/request_rules.h"

#include <glib.h>

#include <array>

namespace platform::gtk {
namespace {

struct SplitAddress {
  std::string scheme;
  std::string host;
  int port = -1;  // -1: none written
};

std::optional<SplitAddress> split(std::string_view uri) {
  const std::string text(uri);
  gchar* scheme = nullptr;
  gchar* host = nullptr;
  gint port = -1;
  if (!g_uri_split(text.c_str(), G_URI_FLAGS_NONE, &scheme, nullptr, &host, &port, nullptr, nullptr,
                   nullptr, nullptr)) {
    return std::nullopt;
  }
  SplitAddress address;
  if (scheme) address.scheme = scheme;
  if (host) address.host = host;
  address.port = port;
  g_free(scheme);
  g_free(host);
  for (char& c : address.scheme) c = g_ascii_tolower(c);
  for (char& c : address.host) c = g_ascii_tolower(c);
  return address;
}

// http on the local host name and port 80: the local origin's canonical name, which a network
// server could answer; only the backend's own asset scheme serves it.
bool is_local_name_on_network(const LocalOrigin& local, const SplitAddress& address) {
  return address.scheme == "http" && address.host == local.host &&
         (address.port == -1 || address.port == 80);
}

bool is_asset_on_local_host(const LocalOrigin& local, std::string_view uri) {
  const auto address = split(uri);
  return address && address->scheme == local.asset_scheme && address->host == local.host;
}

// The destinations of a request that loads a document into a frame.
bool is_frame_destination(std::string_view fetch_dest) {
  constexpr std::array<std::string_view, 4> frames = {"iframe", "frame", "embed", "object"};
  for (const std::string_view frame : frames) {
    if (fetch_dest == frame) return true;
  }
  return false;
}

}  // namespace

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

bool is_main_frame_request(const RequestFacts& facts) {
  if (!facts.fetch_dest.empty() && facts.fetch_dest != "document") return false;
  const std::string_view page = without_fragment(facts.page_uri);
  if (page.empty()) return false;
  return without_fragment(facts.uri) == page ||
         (!facts.redirected_from.empty() && without_fragment(facts.redirected_from) == page);
}

RequestAction decide_request(const LocalOrigin& local, const RequestFacts& facts,
                             std::optional<bool> verdict) {
  if (is_main_frame_request(facts)) {
    return verdict.value_or(false) ? RequestAction::send : RequestAction::refuse_main;
  }
  const auto address = split(facts.uri);
  if (!address) return RequestAction::send;  // the engine refuses what it cannot read itself
  if (is_local_name_on_network(local, *address)) return RequestAction::cancel;
  if (address->scheme == local.asset_scheme) {
    // The local pages are only ever top-level documents, and only they load the local assets.
    if (is_frame_destination(facts.fetch_dest)) return RequestAction::cancel;
    if (!is_asset_on_local_host(local, facts.top_document)) return RequestAction::cancel;
  }
  return RequestAction::send;
}

}  // namespace platform::gtk
