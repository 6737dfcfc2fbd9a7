/*
 * Maps each UpdateFailure to one English sentence and builds errors of kind update whose code is
 * the failure's enum value, so callers can test for a failure with is_update_failure instead of
 * reading the text.
 */
#include "platform/modules/updater/update_errors.h"

namespace platform {

std::string_view update_failure_text(UpdateFailure failure) {
  switch (failure) {
    case UpdateFailure::no_endpoint:
      return "No update address is configured";
    case UpdateFailure::endpoint_not_https:
      return "The update address does not use https";
    case UpdateFailure::executable_path_unknown:
      return "Could not determine where this program is installed";
    case UpdateFailure::endpoint_invalid:
      return "The update address is not a valid address";
    case UpdateFailure::http_client_setup:
      return "Could not set up the connection to the update server";
    case UpdateFailure::no_response:
      return "The update server could not be reached";
    case UpdateFailure::manifest_not_json:
      return "The update server's answer is not valid JSON";
    case UpdateFailure::manifest_invalid:
      return "The update information is not valid";
    case UpdateFailure::no_release:
      return "The update server has no release information";
    case UpdateFailure::platform_not_found:
      return "The update has no package for this system";
    case UpdateFailure::package_address_not_https:
      return "The update package address does not use https";
    case UpdateFailure::download_status:
      return "The update package could not be downloaded: the server answered";
    case UpdateFailure::download_broken:
      return "The update package download was interrupted";
    case UpdateFailure::download_too_large:
      return "The update package is larger than the updater accepts";
    case UpdateFailure::public_key_malformed:
      return "The update public key is not a valid minisign public key";
    case UpdateFailure::signature_malformed:
      return "The update signature is not a valid minisign signature";
    case UpdateFailure::key_mismatch:
      return "The update package was signed with a different key";
    case UpdateFailure::signature_invalid:
      return "The update package's signature does not match the package";
    case UpdateFailure::package_format_unknown:
      return "The update package is in a format the updater does not recognise";
    case UpdateFailure::archive_unreadable:
      return "The update archive could not be read";
    case UpdateFailure::archive_without_installer:
      return "The update archive holds no .exe or .msi installer";
    case UpdateFailure::installer_not_supported:
      return "This system cannot run the update's installer";
    case UpdateFailure::temp_write_failed:
      return "Could not write the update to the temporary folder";
    case UpdateFailure::installer_start_failed:
      return "The update installer could not be started";
  }
  // Reached only for a value outside the enumerators, such as one cast from a stray number.
  return "The update failed";
}

Error update_error(UpdateFailure failure, std::string_view detail) {
  // An empty detail leaves the sentence alone, with no trailing colon.
  std::string text(update_failure_text(failure));
  if (!detail.empty()) {
    // The download-status sentence ends in "answered" and reads on with the status itself.
    text += failure == UpdateFailure::download_status ? " " : ": ";
    text += detail;
  }
  // The code is the enum's numeric value widened to 16 bits; for example, no_endpoint is 0 and
  // endpoint_invalid is 3.
  return Error{std::move(text), ErrorKind::update, static_cast<std::uint16_t>(failure)};
}

bool is_update_failure(const Error& error, UpdateFailure failure) {
  // Both kind and code must match, since another error kind may use the same numbers.
  return error.kind == ErrorKind::update && error.code == static_cast<std::uint16_t>(failure);
}

// The text already holds the sentence and any detail, so it is returned as it stands.
std::string describe_update_error(const Error& error) { return error.text; }

}  // namespace platform
