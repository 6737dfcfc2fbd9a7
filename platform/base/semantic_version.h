// Semantic versions (semver.org, version 2.0.0): the application's own version and the
// versions an update manifest announces; one parser and one canonical text for both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // dot-separated identifiers without the leading "-"; empty if none
  std::string build_metadata;  // dot-separated identifiers without the leading "+"; empty if none

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Parses "MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD]" by the grammar of Semantic Versioning 2.0.0:
// numbers without leading zeros, identifiers of [0-9A-Za-z-], none empty, numeric pre-release
// identifiers without leading zeros. Anything else, surrounding white space included, fails.
[[nodiscard]] Result<SemanticVersion> parse_semantic_version(std::string_view text);

// The canonical text: MAJOR.MINOR.PATCH, then "-" and the pre-release when there is one, then "+"
// and the build metadata when there is one. Parsing it gives `version` back.
std::string semantic_version_text(const SemanticVersion& version);

}  // namespace platform
