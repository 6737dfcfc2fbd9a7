// RFC 3339 date-times (https://www.rfc-editor.org/rfc/rfc3339#section-5.6).
#pragma once

#include <string_view>

namespace platform {

// True when the whole text is a date-time: full-date "T" full-time, with a real calendar date
// (month 1 to 12, day within the month, leap years), hour 0–23, minute 0–59, second 0–60,
// optional fraction, and "Z" or a ±hh:mm offset. "T" and "Z" may be lower case.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace platform
