// fuzz-links: tavik_platform_updater
// Any bytes as an update manifest: reading never crashes; a manifest read, written back as JSON
// and read again is the same manifest; its version's text reads back as the same version, which
// compares equal to itself and in opposite ways to others.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/modules/updater/update_manifest.h"
#include "platform/modules/updater/update_version.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

nlohmann::json package_json(const platform::UpdatePackage& package) {
  return {{"url", package.address}, {"signature", package.signature}};
}

// The manifest as JSON, with the keys the reader takes.
nlohmann::json manifest_json(const platform::UpdateManifest& manifest) {
  nlohmann::json value = {{"version", platform::semantic_version_text(manifest.version)}};
  if (manifest.notes) value["notes"] = *manifest.notes;
  if (manifest.pub_date) value["pub_date"] = *manifest.pub_date;
  if (manifest.platforms) {
    value["platforms"] = nlohmann::json::object();
    for (const auto& [key, package] : *manifest.platforms) {
      value["platforms"][key] = package_json(package);
    }
  }
  if (manifest.package) value.update(package_json(*manifest.package));
  return value;
}

int sign(int comparison) { return (comparison > 0) - (comparison < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto json = platform::parse_manifest_json(body);
  if (!json) return 0;
  const auto manifest = platform::read_update_manifest(*json);
  if (!manifest) return 0;

  for (const platform::UpdateTarget& target :
       {platform::UpdateTarget{"linux", "x86_64", "unknown"},
        platform::UpdateTarget{"windows", "x86_64", "nsis"}}) {
    (void)platform::choose_update_package(*manifest, target);
  }

  const std::string written = manifest_json(*manifest).dump();
  const auto again = platform::read_update_manifest(*platform::parse_manifest_json(written));
  fuzz::require(again.ok(), "a written manifest reads back", written);
  fuzz::require(manifest_json(*again).dump() == written, "a written manifest is the same", written);

  const std::string version = platform::semantic_version_text(manifest->version);
  const auto reread = platform::parse_semantic_version(version);
  fuzz::require(reread && platform::semantic_version_text(*reread) == version,
                "a version's text reads back", version);
  fuzz::require(platform::compare_update_versions(manifest->version, *reread) == 0,
                "a version equals itself", version);
  for (const char* other : {"0.1.8", "0.1.8+2", "1.0.0-alpha.1", "18446744073709551615.0.0"}) {
    const auto fixed = *platform::parse_semantic_version(other);
    fuzz::require(sign(platform::compare_update_versions(manifest->version, fixed)) ==
                      -sign(platform::compare_update_versions(fixed, manifest->version)),
                  "comparison is antisymmetric", version);
  }
  return 0;
}
