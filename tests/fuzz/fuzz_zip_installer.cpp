// fuzz-links: tavik_platform_updater
// Any bytes as an update package: judging its kind and looking for the installer in it never
// crash, and the installer found is a file at the archive's top whose extension names its type.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/modules/updater/update_package.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)platform::detect_package_kind(bytes);
  const auto found = platform::find_archive_installer(bytes);
  if (!found || !*found) return 0;
  const std::string& name = (*found)->entry_name;
  fuzz::require(name.find_first_of("/\\:") == std::string::npos && name != ".." && name.size() > 4,
                "the installer is a plain name at the top", name);
  const std::string expected =
      (*found)->type == platform::InstallerType::exe ? std::string(".exe") : std::string(".msi");
  fuzz::require(name.ends_with(expected), "the extension names the type", name);
  return 0;
}
