// The updater's failures and the English texts that describe them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

// Every way an update step can fail; each has one fixed sentence (update_failure_text).
enum class UpdateFailure : std::uint8_t {
  no_endpoint,
  endpoint_not_https,
  executable_path_unknown,
  endpoint_invalid,
  http_client_setup,
  no_response,
  manifest_not_json,
  manifest_invalid,
  no_release,
  platform_not_found,
  package_address_not_https,
  download_status,
  download_broken,
  download_too_large,
  public_key_malformed,
  signature_malformed,
  key_mismatch,
  signature_invalid,
  package_format_unknown,
  archive_unreadable,
  archive_without_installer,
  installer_not_supported,
  temp_write_failed,
  installer_start_failed,
};

// The fixed sentence of a failure, without detail.
std::string_view update_failure_text(UpdateFailure failure);

// An error of kind `update` carrying `failure` as its code, whose text is the failure's sentence,
// followed by ": " and `detail` when given.
Error update_error(UpdateFailure failure, std::string_view detail = {});

// Whether `error` is the updater's `failure`.
bool is_update_failure(const Error& error, UpdateFailure failure);

// The text shown for a failed update step (what a page receives as the rejection).
std::string describe_update_error(const Error& error);

}  // namespace platform
