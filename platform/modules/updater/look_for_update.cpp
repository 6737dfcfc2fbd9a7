/*
 * Checks the configured update endpoints in order for a newer release, then downloads the chosen
 * package. look_for_update fills, parses and https-checks each endpoint, then fetches its JSON
 * manifest within the transport's manifest size limit. It stops at the first endpoint whose
 * manifest reads. Failures that a later endpoint might avoid are remembered, while the others end
 * the search at once. A found manifest yields an UpdateOffer only when its version is strictly
 * newer and it has a package for this target, and fetch_update_package downloads that package
 * through the client the offer carries.
 */
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/modules/updater/endpoint_template.h"
#include "platform/modules/updater/http_get.h"
#include "platform/modules/updater/update_address.h"
#include "platform/modules/updater/update_manifest.h"
#include "platform/modules/updater/update_version.h"
#include "platform/modules/updater/updater.h"

namespace platform {
namespace {

// Copies the body byte for byte into text for the JSON parser.
std::string body_text(const std::vector<std::uint8_t>& body) {
  return std::string(body.begin(), body.end());
}

}  // namespace

Result<std::optional<UpdateOffer>> look_for_update(const UpdateClient& client) {
  const UpdateSettings& settings = client.settings();
  const std::string running_text = semantic_version_text(settings.running_version);
  std::optional<Error> remembered;
  std::optional<UpdateManifest> manifest;
  for (const auto& endpoint : settings.endpoints) {
    const std::string filled = fill_endpoint_template(endpoint, running_text, settings.target);
    auto address = parse_update_address(filled);
    if (!address) {
      return update_error(UpdateFailure::endpoint_invalid,
                          filled + " (" + address.error().text + ")");
    }
    if (!has_https_scheme(*address)) return update_error(UpdateFailure::endpoint_not_https, filled);

    HttpResponse response = http_get(*address, "application/json", client.transport(),
                                     client.transport().max_manifest_bytes);
    // A client that cannot be set up ends the search; the next endpoint is not tried.
    if (response.failure == HttpFailure::setup) {
      return update_error(UpdateFailure::http_client_setup);
    }
    if (response.failure == HttpFailure::transfer) {
      remembered = update_error(UpdateFailure::no_response, response.failure_text);
      continue;
    }
    if (response.failure == HttpFailure::too_large) {
      remembered = update_error(UpdateFailure::no_response, "the answer is too large");
      continue;
    }
    // A status outside 200 to 299 moves on to the next endpoint without touching the remembered
    // error, so if every endpoint answers this way the result is no_release.
    if (response.status < 200 || response.status > 299) continue;
    // 204 No Content means the server has nothing to offer, which is no update rather than an
    // error.
    if (response.status == 204) return std::optional<UpdateOffer>{};

    auto json = parse_manifest_json(body_text(response.body));
    if (!json) return update_error(UpdateFailure::manifest_not_json);
    auto read = read_update_manifest(*json);
    if (!read) {
      remembered = update_error(UpdateFailure::manifest_invalid, read.error().text);
      continue;
    }
    manifest = std::move(*read);
    // A later success discards the errors from earlier endpoints.
    remembered.reset();
    break;
  }
  // Holds an error only when no endpoint gave a readable manifest.
  if (remembered) return *remembered;
  if (!manifest) return update_error(UpdateFailure::no_release);

  // Only a strictly newer version is an update: the updater never downgrades.
  if (compare_update_versions(manifest->version, settings.running_version) <= 0) {
    return std::optional<UpdateOffer>{};
  }
  auto package = choose_update_package(*manifest, settings.target);
  if (!package) return package.error();
  // The offer keeps the client so that fetch_update_package can use its transport.
  return std::optional<UpdateOffer>{UpdateOffer{
      semantic_version_text(manifest->version),
      std::move(package->address),
      std::move(package->signature),
      std::move(manifest->notes),
      std::move(manifest->pub_date),
      client,
  }};
}

Result<std::vector<std::uint8_t>> fetch_update_package(const UpdateOffer& offer) {
  if (!has_https_scheme(offer.package_address)) {
    return update_error(UpdateFailure::package_address_not_https, offer.package_address);
  }
  const UpdateTransport& transport = offer.client.transport();
  HttpResponse response = http_get(offer.package_address, "application/octet-stream", transport,
                                   transport.max_package_bytes);
  switch (response.failure) {
    case HttpFailure::setup:
      return update_error(UpdateFailure::http_client_setup);
    case HttpFailure::transfer:
      return update_error(UpdateFailure::download_broken, response.failure_text);
    case HttpFailure::too_large:
      return update_error(UpdateFailure::download_too_large,
                          "more than " + std::to_string(transport.max_package_bytes) + " bytes");
    case HttpFailure::none:
      break;
  }
  // Example: status 404 with reason "Not Found" gives the detail "404 Not Found".
  if (response.status < 200 || response.status > 299) {
    std::string status = std::to_string(response.status);
    if (!response.reason.empty()) status += " " + response.reason;
    return update_error(UpdateFailure::download_status, status);
  }
  return std::move(response.body);
}

}  // namespace platform
