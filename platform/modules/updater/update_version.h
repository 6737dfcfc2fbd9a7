// Versions by Semantic Versioning 2.0.0 (semver.org) and the order in
// which the updater compares them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct UpdateVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;     // dot-separated identifiers after "-"
  std::vector<std::string> build_metadata;  // dot-separated identifiers after "+"
};

// Parses a whole text as a semantic version (no leading "v", no surrounding space); none when it
// breaks any rule of the grammar, a number has a leading zero or does not fit 64 bits.
std::optional<UpdateVersion> parse_update_version(std::string_view text);

// The canonical text: MAJOR.MINOR.PATCH, then "-" pre-release, then "+" build metadata.
std::string update_version_text(const UpdateVersion& version);

// Negative, zero or positive as a is lower than, equal to or greater than b. Precedence is
// Semantic Versioning's; when that is equal the build metadata decides, compared the same way
// as a pre-release except that empty build metadata is the lowest. Used so a rebuilt release
// (0.1.8+2) reaches users of 0.1.8.
int compare_update_versions(const UpdateVersion& a, const UpdateVersion& b);

}  // namespace platform
