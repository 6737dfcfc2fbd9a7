// fuzz-links: tavik_shell
// Any bytes as what the user typed for the company server: normalising never crashes, gives an
// origin only, and normalising that origin again (as the file "server" and the page's answer
// hold it) gives the same origin.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/company_server.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto origin = tavik::normalize_server(text);
  if (!origin) {
    fuzz::require(!origin.error().text.empty(), "a refusal says why", text);
    return 0;
  }
  const std::string href(origin->href());
  fuzz::require(origin->scheme() == "https" || origin->scheme() == "http", "scheme", href);
  fuzz::require(origin->pathname() == "/" && !origin->has_search() && !origin->has_hash() &&
                    origin->username().empty() && origin->password().empty(),
                "only scheme, host and port", href);
  for (const std::string& again_text : {href, tavik::server_answer_text(*origin)}) {
    const auto again = tavik::normalize_server(again_text);
    fuzz::require(again && again->href() == href, "normalising is idempotent", again_text);
  }
  return 0;
}
