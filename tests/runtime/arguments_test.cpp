// Reading command arguments: the JSON reader keeps the kind of each number as written, and only a
// plain integer within the signed 64-bit range is an integer argument.
#include <gtest/gtest.h>

#include "platform/runtime/command_request.h"

namespace platform {
namespace {

// The command is always "set_badge", and the arguments may be any JSON value, object or not. Text
// that does not parse makes json::parse throw.
CommandRequest request_with(const char* arguments_json) {
  CommandRequest request;
  request.command = "set_badge";
  request.arguments = nlohmann::json::parse(arguments_json);
  return request;
}

TEST(ReadIntegerArgument, AcceptsOnlyPlainSigned64BitIntegers) {
  struct Case {
    const char* arguments;
    std::optional<std::int64_t> expected;  // none: refused
    const char* comment;
  };
  // Both ends of the signed 64-bit range are accepted, and 2^63, one past the top, is refused. A
  // number with a fraction or an exponent is refused even when its value is whole.
  const Case cases[] = {
      {R"({"count": 5})", 5, "plain positive integer"},
      {R"({"count": 0})", 0, "zero"},
      {R"({"count": -3})", -3, "negative integer"},
      {R"({"count": 9223372036854775807})", INT64_MAX, "largest signed 64-bit value"},
      {R"({"count": -9223372036854775808})", INT64_MIN, "smallest signed 64-bit value"},
      {R"({"count": 9223372036854775808})", std::nullopt, "2^63 is beyond the range"},
      {R"({"count": 18446744073709551615})", std::nullopt, "largest unsigned 64-bit value"},
      {R"({"count": 5.0})", std::nullopt, "a fraction, even .0, is no integer"},
      {R"({"count": 1e3})", std::nullopt, "an exponent is no integer"},
      {R"({"count": 2.5})", std::nullopt, "a fraction"},
      {R"({"count": "3"})", std::nullopt, "a text holding digits"},
      {R"({"count": null})", std::nullopt, "null"},
      {R"({"count": true})", std::nullopt, "a boolean"},
      {R"({"Count": 3})", std::nullopt, "keys are case-sensitive"},
      {R"({})", std::nullopt, "missing key"},
      {R"([3])", std::nullopt, "arguments not an object"},
  };
  for (const Case& c : cases) {
    auto request = request_with(c.arguments);
    auto value = read_integer_argument(request, "set_badge", "count");
    if (c.expected) {
      ASSERT_TRUE(value.ok()) << c.comment << ": " << value.error().text;
      EXPECT_EQ(*value, *c.expected) << c.comment;
    } else {
      // For every refusal, whatever the reason, the text must name the key and the command, each
      // in quotes.
      ASSERT_FALSE(value.ok()) << c.comment;
      // The rejection names the key and the command.
      EXPECT_NE(value.error().text.find("\"count\""), std::string::npos) << c.comment;
      EXPECT_NE(value.error().text.find("\"set_badge\""), std::string::npos) << c.comment;
    }
  }
}

// Text values are taken as they are, including an empty one, and keys that are not asked for are
// ignored.
TEST(ReadNamedArgument, TakesJsonStringsOnly) {
  struct Case {
    const char* arguments;
    std::optional<std::string> expected;
    const char* reason;  // part of the rejection text
  };
  const Case cases[] = {
      {R"({"url": "https://a.example"})", "https://a.example", ""},
      {R"({"url": ""})", "", ""},
      {R"({"url": "x", "extra": 1})", "x", ""},
      {R"({"url": 3})", std::nullopt, "not a text"},
      {R"({"url": null})", std::nullopt, "not a text"},
      {R"({"URL": "x"})", std::nullopt, "missing"},
      {R"("url")", std::nullopt, "not a JSON object"},
  };
  for (const Case& c : cases) {
    auto request = request_with(c.arguments);
    // The name passed to the reader is "set_server" while request.command is "set_badge". The
    // check on the error text therefore shows that the message names the command given to the
    // reader.
    auto value = read_named_argument(request, "set_server", "url");
    if (c.expected) {
      ASSERT_TRUE(value.ok()) << c.arguments;
      EXPECT_EQ(*value, *c.expected);
    } else {
      ASSERT_FALSE(value.ok()) << c.arguments;
      // Each reason must appear in the error text, so "missing", "not a text" and "not a JSON
      // object" stay apart.
      EXPECT_NE(value.error().text.find(c.reason), std::string::npos) << value.error().text;
      EXPECT_NE(value.error().text.find("\"set_server\""), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace platform
