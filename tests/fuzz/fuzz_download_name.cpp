// fuzz-links: tavik_shell
// Any bytes as the name a page announces for a download: the cleaned name is never empty, holds no
// "/" or NUL, is no "." or "..", and cleaning it again changes nothing (but white space that
// trimmed dots left at an end). For a name of text (a page's names come through JSON, an address's
// last segment is ASCII) every numbered name stays in the Downloads folder, is text that fits the
// longest name the file system takes, differs from every other tried, and numbering gives up when
// every name is taken.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/utf8.h"
#include "src/company_server.h"
#include "src/downloads.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

// The first byte says how many names are taken already (255: all of them), the second how long a
// name the file system takes; the rest is the raw name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 2, size - 2);
  const bool all_taken = data[0] == 255;
  const std::size_t taken_count = data[0];
  const std::size_t longest = data[1] < 128 ? 255 : 16 + data[1] % 64;

  const std::string cleaned = tavik::clean_download_name(raw);
  fuzz::require(is_plain_name(cleaned), "the cleaned name is a plain name", cleaned);
  if (tavik::trim_white_space(cleaned) == cleaned) {
    fuzz::require(tavik::clean_download_name(cleaned) == cleaned, "cleaning is idempotent",
                  cleaned);
  }

  if (!platform::is_valid_utf8(cleaned)) return 0;

  const std::filesystem::path folder = "/home/user/Downloads";
  std::set<std::filesystem::path> tried;
  std::filesystem::path last;
  const auto path =
      tavik::first_free_path(folder, cleaned, longest, [&](const std::filesystem::path& candidate) {
        fuzz::require(candidate.parent_path() == folder, "a candidate stays in the folder",
                      candidate.native());
        const std::string leaf = candidate.filename().native();
        fuzz::require(
            is_plain_name(leaf) && leaf.size() <= longest && platform::is_valid_utf8(leaf),
            "a candidate is a plain name that fits", leaf);
        fuzz::require(tried.insert(candidate).second, "no candidate is tried twice", leaf);
        last = candidate;
        return all_taken || tried.size() <= taken_count;
      });
  if (all_taken) {
    fuzz::require(!path, "a folder full of the name gives up", cleaned);
  } else {
    fuzz::require(path && *path == last && tried.size() == taken_count + 1,
                  "the first free name is taken", cleaned);
  }
  return 0;
}
