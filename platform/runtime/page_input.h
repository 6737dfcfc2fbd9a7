// Limits on what a page may send with a command, checked before the input costs anything: the
// size of a command body and the nesting of its JSON. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

// The largest command body a page may send: 16 MiB. The commands carry texts, numbers and small
// lists; no real page comes near this, and a larger body is refused without being read whole.
inline constexpr std::size_t MAX_COMMAND_BODY_BYTES = std::size_t{16} << 20;

// The deepest nesting of arrays and objects a command body may have. Command arguments nest a
// few levels; the cap keeps every recursive walk over a parsed value (copies, comparisons,
// destruction) far from the end of the stack.
inline constexpr int MAX_COMMAND_JSON_DEPTH = 64;

// What went wrong with a command body.
enum class BodyFault : std::uint8_t { none, too_large, too_deep, has_nul, not_json, unreadable };

// The text the page hears for a body refused for `fault`, naming the command.
std::string body_fault_text(BodyFault fault, std::string_view command);

// Parses `text` as JSON when its arrays and objects nest at most `max_depth` deep; a deeper text
// is refused before anything is built from it (one pass, no recursion).
struct BoundedJson {
  nlohmann::json value;
  BodyFault fault = BodyFault::none;
};
BoundedJson parse_bounded_json(std::string_view text, int max_depth = MAX_COMMAND_JSON_DEPTH);

}  // namespace platform
