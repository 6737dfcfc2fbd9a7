// The update manifest ("latest.json") the maker's update service publishes.
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/semantic_version.h"
#include "platform/modules/updater/updater.h"

namespace platform {

struct UpdatePackage {
  std::string address;    // absolute address, serialised
  std::string signature;  // base64 of a minisign signature file
};

struct UpdateManifest {
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, UpdatePackage>> platforms;
  std::optional<UpdatePackage> package;  // top-level "url" and "signature", without "platforms"
};

// Parses a manifest body as JSON; a repeated key keeps its last value. The error says where the
// text stops being JSON.
[[nodiscard]] Result<nlohmann::json> parse_manifest_json(std::string_view body);

// Reads a manifest from its JSON value. Keys match exactly; unknown keys are ignored; "version"
// (or "name" in its place, but not both) loses every leading "v". The error text says which rule
// the value breaks (used as detail of the invalid-manifest error).
[[nodiscard]] Result<UpdateManifest> read_update_manifest(const nlohmann::json& value);

// The platform keys tried, in order: os-arch-kind (not when the kind is "unknown"), os-arch.
std::vector<std::string> update_platform_keys(const UpdateTarget& target);

// The package for `target`: the first platform key with an entry, or the top-level package when
// the manifest has no "platforms"; else the platform-not-found error listing the keys tried.
[[nodiscard]] Result<UpdatePackage> choose_update_package(const UpdateManifest& manifest,
                                                          const UpdateTarget& target);

}  // namespace platform
