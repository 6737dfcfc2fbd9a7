// The URL parser against the web platform's own test data: parsing, IDNA and the setters.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "platform/url/address.h"
#include "tests/url/url_test_support.h"

namespace {

using platform::ParsedAddress;
using url_test::api_getter;
using url_test::ExactBuffer;

// Declares `dir` from the conformance folder and skips the test, rather than failing it, on
// machines without the data.
#define REQUIRE_DATA(dir)                       \
  const auto dir = url_test::conformance_dir(); \
  if (!dir) GTEST_SKIP() << "conformance data not found at " TAVIK_CONFORMANCE_DIR

// Copies the input into an ExactBuffer first, so any parser read past the end of the text lands
// outside the heap block and is caught by ASan.
platform::Result<ParsedAddress> parse_exact(std::string_view input,
                                            const ParsedAddress* base = nullptr) {
  const ExactBuffer buffer(input);
  return platform::parse_address(buffer.view(), base);
}

// The getters checked on every entry expected to parse; origin is handled apart because not every
// entry carries it.
constexpr const char* GETTERS[] = {"href",     "protocol", "username", "password", "host",
                                   "hostname", "port",     "pathname", "search",   "hash"};

TEST(UrlConformance, UrlTestData) {
  REQUIRE_DATA(dir);
  const auto tests = url_test::load_json(*dir + "/wpt/url/urltestdata.json");
  int total = 0, passed = 0;
  for (const auto& t : tests) {
    // Entries that are not objects are not cases and are left out of the total.
    if (!t.is_object()) continue;
    ++total;
    const std::string input = t["input"];
    std::optional<ParsedAddress> base;
    if (t["base"].is_string()) {
      auto parsed_base = parse_exact(t["base"].get<std::string>());
      // A base that fails to parse leaves nothing to resolve against, so the entry is reported and
      // skipped instead of being judged.
      if (!parsed_base) {
        ADD_FAILURE() << "base does not parse: " << t["base"];
        continue;
      }
      base = std::move(parsed_base.value());
    }
    auto parsed = parse_exact(input, base ? &*base : nullptr);
    std::string problem;
    // An entry with a "failure" key passes only if parsing fails; every other entry must parse and
    // match every getter, its origin when given, and a round trip.
    if (t.contains("failure")) {
      if (parsed) problem = "parsed as " + std::string(parsed->href()) + ", expected failure";
    } else if (!parsed) {
      problem = "failed: " + parsed.error().text;
    } else {
      for (const char* getter : GETTERS) {
        const std::string got = api_getter(*parsed, getter);
        if (got != t[getter].get<std::string>()) {
          problem += std::string(getter) + " = \"" + got + "\" expected " + t[getter].dump() + "; ";
        }
      }
      if (t.contains("origin") && parsed->origin_text() != t["origin"].get<std::string>()) {
        problem += "origin = \"" + parsed->origin_text() + "\" expected " + t["origin"].dump();
      }
      // The serialisation parses back to itself.
      auto again = parse_exact(parsed->href());
      // Re-parsing href without a base must give the same href; otherwise serialisation and
      // parsing disagree.
      if (!again || again->href() != parsed->href()) problem += "href does not re-parse to itself";
    }
    if (problem.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "input " << t["input"].dump() << " base " << t["base"].dump() << ": "
                    << problem;
    }
  }
  std::printf("urltestdata: %d of %d passed\n", passed, total);
  // The entry count is pinned, so a changed or truncated data file shows up as a failure rather
  // than silently shrinking the run.
  EXPECT_EQ(total, 891);
  EXPECT_EQ(passed, total);
}

// Entries that Debian's ICU 72 (Unicode 15.0) answers differently from the data.
std::set<std::pair<std::string, std::string>> icu_divergences(const std::string& dir) {
  // Keys are (file name, input) pairs, so a divergence listed for one IDNA file does not excuse
  // the same input in the other.
  std::set<std::pair<std::string, std::string>> out;
  const auto data = url_test::load_json(dir + "/wpt/url/icu72-uts46-divergences.json");
  for (const auto& e : data["entries"]) out.emplace(e["file"], e["input"]);
  return out;
}

// Percent-encodes the characters that would end the host, as the web test does.
std::string encode_host_ending(const std::string& input) {
  // Without this an input such as "a:b" would be split at the colon into host and port; it becomes
  // "a%3Ab" and reaches host parsing whole.
  std::string out;
  for (char c : input) {
    switch (c) {
      case ':':
        out += "%3A";
        break;
      case '/':
        out += "%2F";
        break;
      case '?':
        out += "%3F";
        break;
      case '#':
        out += "%23";
        break;
      case '\\':
        out += "%5C";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

void run_idna_file(const std::string& dir, const std::string& file, bool encode) {
  const auto tests = url_test::load_json(dir + "/wpt/url/" + file);
  const auto divergences = icu_divergences(dir);
  int total = 0, passed = 0, expected_failures = 0, unexpected_passes = 0;
  for (const auto& t : tests) {
    if (!t.is_object()) continue;
    const std::string input = t["input"];
    if (input.empty()) continue;  // the web test skips it too
    ++total;
    const std::string text = "https://" + (encode ? encode_host_ending(input) : input) + "/x";
    auto parsed = parse_exact(text);
    bool ok;
    std::string got = parsed ? std::string(parsed->hostname()) : "<failure>";
    // A null output means the host must be rejected. Otherwise hostname and host must both equal
    // it, so no port was split off, and the path must still be /x, so no part of the input spilled
    // past the host.
    if (t["output"].is_null()) {
      ok = !parsed;
    } else {
      const std::string output = t["output"];
      ok = parsed && parsed->hostname() == output && api_getter(*parsed, "host") == output &&
           parsed->pathname() == "/x";
    }
    // A listed input that fails is counted as expected, and one that passes is only printed, not
    // failed; any other mismatch is a test failure.
    const bool diverges = divergences.count({file, input}) != 0;
    if (ok) {
      ++passed;
      if (diverges) {
        ++unexpected_passes;
        std::printf("%s: listed ICU divergence passes: %s\n", file.c_str(), input.c_str());
      }
    } else if (diverges) {
      ++expected_failures;
    } else {
      ADD_FAILURE() << file << " input " << t["input"].dump() << " gave " << got << ", expected "
                    << t["output"].dump();
    }
  }
  std::printf("%s: %d of %d passed (%d expected failures from ICU 72, %d listed but passing)\n",
              file.c_str(), passed, total, expected_failures, unexpected_passes);
}

TEST(UrlConformance, IdnaTestV2) {
  REQUIRE_DATA(dir);
  run_idna_file(*dir, "IdnaTestV2.json", true);
}

TEST(UrlConformance, ToAscii) {
  REQUIRE_DATA(dir);
  run_idna_file(*dir, "toascii.json", false);
}

using Setter = void (*)(ParsedAddress&, std::string_view);

// Maps a group name in setters_tests.json to the setter under test; an unknown name gives nullptr,
// which the test asserts against.
Setter setter_for(const std::string& name) {
  if (name == "href") return platform::set_address_href;
  if (name == "protocol") return platform::set_address_protocol;
  if (name == "username") return platform::set_address_username;
  if (name == "password") return platform::set_address_password;
  if (name == "host") return platform::set_address_host;
  if (name == "hostname") return platform::set_address_hostname;
  if (name == "port") return platform::set_address_port;
  if (name == "pathname") return platform::set_address_pathname;
  if (name == "search") return platform::set_address_search;
  if (name == "hash") return platform::set_address_hash;
  return nullptr;
}

TEST(UrlConformance, SettersTests) {
  REQUIRE_DATA(dir);
  const auto groups = url_test::load_json(*dir + "/wpt/url/setters_tests.json");
  int total = 0, passed = 0;
  for (const auto& [attribute, tests] : groups.items()) {
    // The top-level "comment" key holds no cases.
    if (attribute == "comment") continue;
    const Setter set = setter_for(attribute);
    ASSERT_NE(set, nullptr) << attribute;
    for (const auto& t : tests) {
      ++total;
      auto parsed = parse_exact(t["href"].get<std::string>());
      if (!parsed) {
        ADD_FAILURE() << "href does not parse: " << t["href"];
        continue;
      }
      ParsedAddress address = std::move(parsed.value());
      // The new value is also placed in an exact-size buffer, so setters are checked for
      // over-reads just as the parser is.
      const ExactBuffer value(t["new_value"].get<std::string>());
      set(address, value.view());
      std::string problem;
      // Only the getters an entry lists are compared; the others may take any value.
      for (const auto& [getter, expected] : t["expected"].items()) {
        const std::string got = api_getter(address, getter);
        if (got != expected.get<std::string>()) {
          problem += getter + " = \"" + got + "\" expected " + expected.dump() + "; ";
        }
      }
      if (problem.empty()) {
        ++passed;
      } else {
        ADD_FAILURE() << attribute << " setter on " << t["href"] << " with " << t["new_value"]
                      << ": " << problem;
      }
    }
  }
  std::printf("setters_tests: %d of %d passed\n", passed, total);
  EXPECT_EQ(passed, total);
}

}  // namespace
