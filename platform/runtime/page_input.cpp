/*
 * Turns a command body into JSON only after a cheap single-pass depth scan, and words the text a
 * page receives for each refused body.
 */
#include "platform/runtime/page_input.h"

#include <string>

namespace platform {
namespace {

// The deepest nesting of `text`, stopping as soon as it passes `max_depth`. Brackets inside
// strings do not count; the text need not be valid JSON (the parser judges that afterwards).
bool nests_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With max_depth 1, "[[1]]" fails at the second "[", where the depth reaches 2.
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::string body_fault_text(BodyFault fault, std::string_view command) {
  const std::string prefix = "The arguments of command \"" + std::string(command) + "\" ";
  switch (fault) {
    case BodyFault::too_large:
      // The shift gives the cap in whole MiB: (16 << 20) >> 20 is 16.
      return prefix + "are larger than " + std::to_string(MAX_COMMAND_BODY_BYTES >> 20) + " MiB.";
    case BodyFault::too_deep:
      return prefix + "nest deeper than " + std::to_string(MAX_COMMAND_JSON_DEPTH) + " levels.";
    case BodyFault::has_nul:
      return prefix + "contain a NUL character.";
    case BodyFault::not_json:
      return prefix + "are not valid JSON.";
    case BodyFault::unreadable:
      return prefix + "could not be read.";
    case BodyFault::none:
      break;
  }
  // Reached for none, and for any value outside the listed faults.
  return prefix + "are valid.";
}

BoundedJson parse_bounded_json(std::string_view text, int max_depth) {
  if (!nests_within(text, max_depth)) return {nullptr, BodyFault::too_deep};
  // Without exceptions, bad input yields a discarded value instead of a throw.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return {nullptr, BodyFault::not_json};
  return {std::move(value), BodyFault::none};
}

}  // namespace platform
