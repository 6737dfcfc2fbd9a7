/*
 * Reads an update manifest from JSON that holds either one top-level url and signature, or a
 * "platforms" object of packages keyed by os-arch with an optional installer kind. Each string
 * field is type-checked, and the version is parsed as a semantic version after leading 'v's are
 * dropped. Package addresses are stored in their serialised form. choose_update_package then picks
 * the package for a target by trying its keys from most to least specific.
 */
#include "platform/modules/updater/update_manifest.h"

#include <nlohmann/json.hpp>

#include "platform/modules/updater/rfc3339.h"
#include "platform/modules/updater/update_address.h"
#include "platform/modules/updater/update_errors.h"

namespace platform {
namespace {

using nlohmann::json;

Result<std::optional<std::string>> optional_string(const json& object, const char* key) {
  const auto found = object.find(key);
  // An absent key is accepted here; required keys are enforced by the caller.
  if (found == object.end()) return std::optional<std::string>{};
  if (!found->is_string()) return Error{std::string("\"") + key + "\" is not a string"};
  return std::optional<std::string>{found->get<std::string>()};
}

Result<UpdatePackage> read_package(const json& object, std::string_view where) {
  auto url = optional_string(object, "url");
  if (!url) return url.error();
  auto signature = optional_string(object, "signature");
  if (!signature) return signature.error();
  // Both strings are type-checked before either is required, so a wrong type is reported ahead of
  // a missing key.
  if (!*url) return Error{std::string(where) + " has no \"url\""};
  if (!*signature) return Error{std::string(where) + " has no \"signature\""};
  auto address = parse_update_address(**url);
  if (!address) {
    return Error{std::string(where) + " \"url\" is not an absolute address (" +
                 address.error().text + ")"};
  }
  return UpdatePackage{std::move(*address), std::move(**signature)};
}

}  // namespace

Result<json> parse_manifest_json(std::string_view body) {
  // nlohmann's parser assigns each key as it reads it, so a repeated key keeps its last value.
  json value = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, invalid JSON comes back as a discarded value instead of throwing.
  if (value.is_discarded()) return Error{"the text is not JSON"};
  return value;
}

Result<UpdateManifest> read_update_manifest(const json& value) {
  if (!value.is_object()) return Error{"the manifest is not a JSON object"};
  UpdateManifest manifest;

  const bool has_version = value.contains("version");
  const bool has_name = value.contains("name");
  // "name" is accepted in place of "version", but exactly one of the two must be present.
  if (has_version && has_name) return Error{"it has both \"version\" and \"name\""};
  if (!has_version && !has_name) return Error{"it has no \"version\""};
  auto version_text = optional_string(value, has_version ? "version" : "name");
  if (!version_text) return version_text.error();
  std::string_view version = **version_text;
  while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  auto parsed = parse_semantic_version(version);
  if (!parsed) return Error{"\"" + **version_text + "\" is not a semantic version"};
  manifest.version = std::move(*parsed);

  auto notes = optional_string(value, "notes");
  if (!notes) return notes.error();
  manifest.notes = std::move(*notes);

  auto pub_date = optional_string(value, "pub_date");
  if (!pub_date) return pub_date.error();
  if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
    return Error{"\"pub_date\" is not an RFC 3339 date-time"};
  }
  manifest.pub_date = std::move(*pub_date);

  if (const auto platforms = value.find("platforms"); platforms != value.end()) {
    if (!platforms->is_object()) return Error{"\"platforms\" is not an object"};
    // An empty "platforms" object still selects per-platform mode with no packages, and the
    // top-level url is then not read.
    manifest.platforms.emplace();
    for (const auto& [key, entry] : platforms->items()) {
      const std::string where = "platform \"" + key + "\"";
      if (!entry.is_object()) return Error{where + " is not an object"};
      auto package = read_package(entry, where);
      if (!package) return package.error();
      manifest.platforms->emplace(key, std::move(*package));
    }
  } else {
    auto package = read_package(value, "the manifest");
    if (!package) return package.error();
    manifest.package = std::move(*package);
  }
  return manifest;
}

std::vector<std::string> update_platform_keys(const UpdateTarget& target) {
  std::vector<std::string> keys;
  const std::string base = target.os + "-" + target.arch;
  // Example: windows, x86_64 and msi give "windows-x86_64-msi" followed by "windows-x86_64".
  if (target.installer_kind != "unknown") keys.push_back(base + "-" + target.installer_kind);
  keys.push_back(base);
  return keys;
}

Result<UpdatePackage> choose_update_package(const UpdateManifest& manifest,
                                            const UpdateTarget& target) {
  // Without "platforms", read_update_manifest has set the single package, so it serves every
  // target.
  if (!manifest.platforms) return *manifest.package;
  const std::vector<std::string> keys = update_platform_keys(target);
  for (const auto& key : keys) {
    if (const auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
      return found->second;
    }
  }
  std::string tried = "looked for ";
  // Example detail: "looked for windows-x86_64-msi, windows-x86_64".
  for (std::size_t i = 0; i < keys.size(); ++i) tried += (i ? ", " : "") + keys[i];
  return update_error(UpdateFailure::platform_not_found, tried);
}

}  // namespace platform
