// The URL Pattern suite, read at test time: component pattern strings and match groups through
// UrlPattern (the Standard's own semantics) for every entry, and for the constructor-string
// entries also the accept decision through AddressPattern, whose defaults differ on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/url/address_pattern.h"
#include "platform/url/pattern_url.h"

namespace {

using nlohmann::json;
using platform::url::URL_COMPONENT_COUNT;
using platform::url::URL_COMPONENT_NAMES;
using platform::url::UrlComponent;
using platform::url::UrlPattern;

// Resolved from a directory given at build time; each test below checks that this file exists and
// skips when it does not, so a missing copy of the suite is never a failure.
const std::filesystem::path DATA =
    std::filesystem::path(TAVIK_CONFORMANCE_DIR) / "wpt/urlpattern/urlpatterntestdata.json";

// A browser turns a lone UTF-16 surrogate into U+FFFD before the pattern is used; a strict JSON
// reader would refuse the whole file instead.
std::string replace_lone_surrogates(const std::string& in) {
  // Reads exactly four hex digits starting at `at` into `value`. It returns false when fewer than
  // four characters remain or any of them is not a hex digit, so a short or malformed escape is
  // copied through unchanged.
  const auto hex = [&](std::size_t at, unsigned& value) {
    if (at + 4 > in.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const char c = in[i];
      const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                : -1;
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
  };
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    unsigned v = 0;
    if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == 'u' && hex(i + 2, v)) {
      unsigned low = 0;
      if (v >= 0xD800 && v <= 0xDBFF && in.compare(i + 6, 2, "\\u") == 0 && hex(i + 8, low) &&
          low >= 0xDC00 && low <= 0xDFFF) {
        out.append(in, i, 12);
        i += 12;
      } else if (v >= 0xD800 && v <= 0xDFFF) {
        out += "\\uFFFD";
        i += 6;
      } else {
        out.append(in, i, 6);
        i += 6;
      }
    } else if (in[i] == '\\' && i + 1 < in.size()) {
      out.append(in, i, 2);
      i += 2;
    } else {
      out += in[i++];
    }
  }
  return out;
}

// The whole file is read in binary and cleaned before parsing. json::parse still throws on
// anything else malformed, which fails the calling test.
json load_data() {
  std::ifstream file(DATA, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replace_lone_surrogates(text.str()));
}

// Returns component c of the parsed base, or "" when the base does not parse. The array is indexed
// by c, so its order must follow the order of URL_COMPONENT_NAMES that the callers loop over.
std::string base_component(std::string_view base, std::size_t c) {
  auto parsed = platform::parse_address(base);
  if (!parsed) return "";
  const std::array<std::string_view, URL_COMPONENT_COUNT> values = {
      parsed->scheme(), parsed->username(), parsed->password(), parsed->hostname(),
      parsed->port(),   parsed->pathname(), parsed->search(),   parsed->hash()};
  return std::string(values[c]);
}

// Returns false when the entry has no such key; otherwise it is true if any item equals the name.
bool in_list(const json& entry, const char* key, std::string_view name) {
  if (!entry.contains(key)) return false;
  for (const json& item : entry[key]) {
    if (item == name) return true;
  }
  return false;
}

// Only the components the dictionary names are set; the others stay unset in the init, which the
// pattern treats differently from an empty text.
platform::url::PatternInit to_init(const json& dict) {
  platform::url::PatternInit init;
  for (std::size_t c = 0; c < URL_COMPONENT_COUNT; ++c) {
    const std::string name(URL_COMPONENT_NAMES[c]);
    if (dict.contains(name)) init.components[c] = dict[name].get<std::string>();
  }
  if (dict.contains("baseURL")) init.base_url = dict["baseURL"].get<std::string>();
  return init;
}

// True when the dictionary sets any component that comes before `component` in the component
// order. For example, with only "pathname" and "baseURL" given, search comes after pathname and
// expects "*", while hostname comes before it and is taken from the base.
bool gives_earlier(const json& dict, std::size_t component) {
  for (std::size_t c = 0; c < component; ++c) {
    if (dict.contains(std::string(URL_COMPONENT_NAMES[c]))) return true;
  }
  return false;
}

// Checks one entry through UrlPattern; "" when it passes, else what differs.
std::string check_standard(const json& entry) {
  const json& args = entry["pattern"];
  std::optional<std::string> base;
  platform::url::UrlPatternOptions options;
  // A second argument that is a text is the base; one that is an object is the options.
  if (args.size() >= 2 && args[1].is_string()) base = args[1].get<std::string>();
  if (args.size() >= 2 && args[1].is_object()) {
    options.ignore_case = args[1].value("ignoreCase", false);
    // (input, options, base) is no overload: the options object would be read as the base text.
    if (args.size() >= 3) base = "[object Object]";
  }
  if (args.size() >= 3 && args[2].is_object())
    options.ignore_case = args[2].value("ignoreCase", false);
  // Starts as an error so that every branch below assigns a result and a branch that refuses the
  // arguments needs nothing more.
  platform::Result<UrlPattern> pattern = platform::Error{""};
  if (!args.empty() && args[0].is_string()) {
    pattern = UrlPattern::create(args[0].get<std::string>(), base, options);
  } else if (!args.empty() && args.size() >= 2 && args[1].is_string()) {
    // A dictionary carries its own base; a second base text is a TypeError.
    pattern = platform::Error{"dictionary with a base text"};
  } else {
    pattern =
        UrlPattern::create(args.empty() ? platform::url::PatternInit{} : to_init(args[0]), options);
  }
  // An entry without "expected_obj" expects every component at its default, worked out below.
  const json expected = entry.value("expected_obj", json::object());
  // An entry that expects an error passes only when compiling failed, and nothing after this is
  // checked for it.
  if (expected == "error") return pattern ? "compiled, expected an error" : "";
  if (!pattern) return "did not compile: " + pattern.error().text;
  const json* dict = !args.empty() && args[0].is_object() ? &args[0] : nullptr;
  std::string differences;
  // The expected pattern for each component, in order of precedence: the entry's explicit value;
  // "" when listed as exactly empty; the dictionary's own value; "*" when the dictionary sets an
  // earlier component; then the base's value, which never applies to username or password;
  // otherwise "*".
  for (std::size_t c = 0; c < URL_COMPONENT_COUNT; ++c) {
    const std::string name(URL_COMPONENT_NAMES[c]);
    std::string want = "*";
    if (expected.contains(name)) {
      want = expected[name];
    } else if (in_list(entry, "exactly_empty_components", name)) {
      want = "";
    } else if (dict && dict->contains(name)) {
      want = (*dict)[name];
    } else if (dict && gives_earlier(*dict, c)) {
      want = "*";
    } else if (dict && dict->contains("baseURL") && name != "username" && name != "password") {
      want = base_component((*dict)["baseURL"].get<std::string>(), c);
    } else if (base && name != "username" && name != "password") {
      want = base_component(*base, c);
    }
    const std::string& got = pattern->component(static_cast<UrlComponent>(c)).pattern_string();
    if (got != want) differences += name + " pattern \"" + got + "\" != \"" + want + "\"; ";
  }
  // Entries that give no inputs, or no expected result, check only the pattern strings.
  if (!entry.contains("inputs") || !entry.contains("expected_match")) return differences;
  const json& inputs = entry["inputs"];
  std::optional<platform::url::UrlPatternResult> result;
  const json& match = entry["expected_match"];
  if (!inputs.empty() && inputs[0].is_object() && inputs.size() >= 2) {
    // test() and exec() refuse a dictionary together with a base text.
    return differences + (match == "error" ? "" : "expected a result for a refused input");
  }
  if (inputs.empty()) {
    result = pattern->exec(platform::url::PatternInit{});
  } else if (inputs[0].is_string()) {
    std::optional<std::string_view> input_base;
    if (inputs.size() >= 2) input_base = inputs[1].get<std::string_view>();
    result = pattern->exec(inputs[0].get<std::string_view>(), input_base);
  } else {
    result = pattern->exec(to_init(inputs[0]));
  }
  // A null "expected_match" means the input must not match.
  if (match.is_null()) return differences + (result ? "matched, expected no match" : "");
  if (!result) return differences + "no match";
  // By default a component expects an empty input whose group "0" is empty, which is what the
  // default "*" gives; a component listed as exactly empty expects no groups at all.
  for (std::size_t c = 0; c < URL_COMPONENT_COUNT; ++c) {
    const std::string name(URL_COMPONENT_NAMES[c]);
    json want = {{"input", ""}, {"groups", {{"0", ""}}}};
    if (in_list(entry, "exactly_empty_components", name)) want["groups"] = json::object();
    if (match.contains(name)) want = match[name];
    const auto& got = result->components[c];
    // Groups are moved into ordered maps so the comparison ignores the order they come in, and a
    // group that took no part becomes JSON null.
    std::map<std::string, json> got_groups;
    for (const auto& [group, value] : got.groups) {
      got_groups[group] = value ? json(*value) : json(nullptr);
    }
    std::map<std::string, json> want_groups;
    for (const auto& [group, value] : want["groups"].items()) want_groups[group] = value;
    if (got.input != want["input"] || got_groups != want_groups) {
      differences += name + " match " + json(got_groups).dump() + " on \"" + got.input +
                     "\" != " + want.dump() + "; ";
    }
  }
  return differences;
}

// Runs every entry whose pattern is (or is not) a constructor string; returns passed, total.
std::pair<int, int> run_entries(const json& data, bool constructor_strings) {
  // Choosing entries by whether the first pattern argument is a text splits the suite into two
  // disjoint sets. ADD_FAILURE reports each failing entry and then goes on to the next one.
  int total = 0;
  int passed = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const json& args = data[i]["pattern"];
    if ((!args.empty() && args[0].is_string()) != constructor_strings) continue;
    ++total;
    const std::string problem = check_standard(data[i]);
    if (problem.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "entry " << i << " " << args.dump() << ": " << problem;
    }
  }
  return {passed, total};
}

TEST(UrlPatternConformance, ConstructorStringEntries) {
  if (!std::filesystem::exists(DATA)) GTEST_SKIP() << "conformance data not found at " << DATA;
  const auto [passed, total] = run_entries(load_data(), true);
  std::printf("urlpatterntestdata: %d of %d passed\n", passed, total);
  // Pinning the count catches a changed data file or a broken filter, which the per-entry failures
  // alone would not show.
  EXPECT_EQ(total, 69);
}

// The dictionary entries reach the same compiler and matcher through other doors.
TEST(UrlPatternConformance, DictionaryEntries) {
  if (!std::filesystem::exists(DATA)) GTEST_SKIP() << "conformance data not found at " << DATA;
  const auto [passed, total] = run_entries(load_data(), false);
  std::printf("urlpatterntestdata (dictionary form): %d of %d passed\n", passed, total);
  EXPECT_EQ(total, 300);
}

// Entries whose accept decision AddressPattern makes differently from the Standard, on purpose.
const std::map<std::size_t, std::string> ADDRESS_PATTERN_DIFFERENCES = {};

// AddressPattern must accept an address exactly when the Standard's pattern matches it, save for
// the grants' defaults; entries with a base, options or dictionary inputs are the Standard's only.
TEST(UrlPatternConformance, AddressPatternAgreesWithStandard) {
  // Only entries whose sole argument is a constructor string are compared. Entries the Standard
  // rejects must be rejected by AddressPattern::parse too.
  if (!std::filesystem::exists(DATA)) GTEST_SKIP() << "conformance data not found at " << DATA;
  const json data = load_data();
  int compared = 0;
  int agreed = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const json& entry = data[i];
    const json& args = entry["pattern"];
    if (args.size() != 1 || !args[0].is_string()) continue;
    auto pattern = platform::AddressPattern::parse(args[0].get<std::string>());
    if (entry["expected_obj"] == "error") {
      EXPECT_FALSE(pattern) << "entry " << i << " " << args.dump() << " compiled";
      continue;
    }
    // ASSERT ends the whole test at the first pattern the Standard accepts but AddressPattern
    // rejects.
    ASSERT_TRUE(pattern) << "entry " << i << " " << args.dump() << ": " << pattern.error().text;
    // Entries without inputs, or whose input is a dictionary, have no address to test.
    if (!entry.contains("inputs") || !entry["inputs"][0].is_string()) continue;
    if (ADDRESS_PATTERN_DIFFERENCES.count(i)) continue;
    const json& inputs = entry["inputs"];
    std::optional<platform::ParsedAddress> base;
    if (inputs.size() >= 2) base = *platform::parse_address(inputs[1].get<std::string>());
    auto address = platform::parse_address(inputs[0].get<std::string>(), base ? &*base : nullptr);
    // Only the yes-or-no decision is compared, never the groups. An address that does not parse
    // counts as not accepted.
    const bool want = !entry["expected_match"].is_null();
    const bool got = address && pattern->accepts(*address);
    ++compared;
    if (got == want) {
      ++agreed;
    } else {
      ADD_FAILURE() << "entry " << i << " " << args.dump() << " on " << inputs.dump()
                    << ": accepts " << got;
    }
  }
  // Only a summary is printed here; any disagreements have already failed the test through
  // ADD_FAILURE.
  std::printf("urlpatterntestdata through AddressPattern: %d of %d agreed, %zu excluded\n", agreed,
              compared, ADDRESS_PATTERN_DIFFERENCES.size());
}

}  // namespace
