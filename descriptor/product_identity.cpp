/*
 * Builds the product identity from compiled-in texts and a version parsed from the given text; a
 * version that does not parse returns its error and no identity.
 */
#include "descriptor/product_identity.h"

#include <utility>

#include "tavik_config.h"

namespace tavik {
namespace {

constexpr std::string_view PACKAGE_AUTHORS = TAVIK_PACKAGE_AUTHORS;
constexpr std::string_view PACKAGE_NAME = TAVIK_PACKAGE_NAME;

}  // namespace

platform::Result<platform::ProductIdentity> make_product_identity(std::string_view version_text) {
  auto version = platform::parse_semantic_version(version_text);
  if (!version) return version.error();
  platform::ProductIdentity identity;
  identity.display_name = TAVIK_PRODUCT_NAME;
  // Moving out of the Result takes the parsed pre-release and build strings without copying them.
  identity.package_version = std::move(version).value();
  identity.package_authors = PACKAGE_AUTHORS;
  identity.package_summary = PACKAGE_SUMMARY;
  identity.package_name = PACKAGE_NAME;
  return identity;
}

}  // namespace tavik
