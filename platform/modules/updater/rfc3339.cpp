/*
 * Checks that the whole text is an RFC 3339 date-time by reading fixed positions. Fields are read
 * as digit runs at set offsets and range-checked, then the separators are checked, then an
 * optional fraction and the zone.
 */
#include "platform/modules/updater/rfc3339.h"

namespace platform {
namespace {

// Reads `count` digits at `at` as a number; -1 when any is not a digit or the text ends.
int read_digits(std::string_view text, std::size_t at, std::size_t count) {
  // -1 doubles as "not digits", so callers reject it with the same range checks they use for
  // out-of-range values.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Example: 2000 and 2024 are leap years, 1900 is not.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : DAYS[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS is 19 characters; then fraction and offset.
  if (text.size() < 20) return false;
  const int year = read_digits(text, 0, 4);
  const int month = read_digits(text, 5, 2);
  const int day = read_digits(text, 8, 2);
  const int hour = read_digits(text, 11, 2);
  const int minute = read_digits(text, 14, 2);
  const int second = read_digits(text, 17, 2);
  // The month is checked to be 1 to 12 before days_in_month indexes its table with it.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
    return false;
  }
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
    return false;
  }
  // Index 19 is the first character after the seconds, and the length check above guarantees it
  // exists.
  std::size_t at = 19;
  if (text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
  }
  if (at >= text.size()) return false;
  if (text[at] == 'Z' || text[at] == 'z') return at + 1 == text.size();
  if (text[at] != '+' && text[at] != '-') return false;
  // Example: for "+05:30" the hours are 5 and the minutes 30, and the text must end right after
  // it.
  const int offset_hour = read_digits(text, at + 1, 2);
  const int offset_minute = read_digits(text, at + 4, 2);
  return at + 6 == text.size() && text[at + 3] == ':' && offset_hour >= 0 && offset_hour <= 23 &&
         offset_minute >= 0 && offset_minute <= 59;
}

}  // namespace platform
