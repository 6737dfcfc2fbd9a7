// The order in which the updater compares semantic versions (semver.org).
#pragma once

#include "platform/base/semantic_version.h"

namespace platform {

// Negative, zero or positive as a is lower than, equal to or greater than b. Precedence is
// Semantic Versioning's; when that is equal the build metadata decides, compared the same way
// as a pre-release except that empty build metadata is the lowest. Used so a rebuilt release
// (0.1.8+2) reaches users of 0.1.8.
int compare_update_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace platform
