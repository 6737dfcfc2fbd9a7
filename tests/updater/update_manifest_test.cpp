/*
 * Tests reading update manifests, choosing a package for a target, validating RFC 3339 timestamps
 * and filling endpoint URL templates. The read helper runs the two stages a manifest passes
 * through, parse_manifest_json on the text and then read_update_manifest on the JSON, so a case
 * can fail at either stage. choose_update_package then works only on a manifest that read
 * accepted.
 */
#include "platform/modules/updater/update_manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/modules/updater/endpoint_template.h"
#include "platform/modules/updater/rfc3339.h"

namespace platform {
namespace {

// A JSON syntax or encoding error is returned as is, before any manifest field is examined.
Result<UpdateManifest> read(const std::string& text) {
  auto json = parse_manifest_json(text);
  if (!json) return json.error();
  return read_update_manifest(*json);
}

const UpdateTarget WINDOWS{"windows", "x86_64", "nsis"};
// The kind "unknown" leaves the kind suffix out of the platform keys tried for this target, as the
// last PlatformKeyOrder case shows.
const UpdateTarget LINUX{"linux", "x86_64", "unknown"};

TEST(UpdateManifest, Versions) {
  struct Case {
    std::string manifest;
    std::string version;  // "" when the manifest is invalid
  };
  // Every case shares this url and signature, so only the version field decides whether it is
  // valid.
  const std::string tail = R"(, "url": "https://h.example/p", "signature": "s"})";
  const Case cases[] = {
      {R"({"version": "0.1.9")" + tail, "0.1.9"},
      {R"({"version": "vvv0.1.9")" + tail, "0.1.9"},           // every leading "v" goes
      {R"({"version": "V0.1.9")" + tail, ""},                  // only a lower-case "v"
      {R"({"name": "v0.1.9-beta.1")" + tail, "0.1.9-beta.1"},  // "name" stands for "version"
      {R"({"version": "0.1.9", "name": "0.1.9")" + tail, ""},  // both: invalid
      {R"({"version": "0.1")" + tail, ""},
      {R"({"version": "1.0.0.0")" + tail, ""},
      {R"({"version": 1)" + tail, ""},
      {R"({"Version": "0.1.9")" + tail, ""},  // keys match case-sensitively
      {R"({"version": "0.0.1", "version": "0.1.9")" + tail, "0.1.9"},  // the last value counts
  };
  for (const auto& c : cases) {
    auto manifest = read(c.manifest);
    // An expected version of "" means the read must fail; ASSERT ends the test before a missing
    // value is read.
    ASSERT_EQ(manifest.ok(), !c.version.empty()) << c.manifest;
    if (manifest) {
      EXPECT_EQ(semantic_version_text(manifest->version), c.version) << c.manifest;
    }
  }
}

TEST(UpdateManifest, FieldsAndPackages) {
  struct Case {
    const char* manifest;
    bool valid;
    const char* why;
  };
  // A platforms object lifts the need for a top-level url and signature, yet each entry in it
  // needs both, whatever its key.
  const Case cases[] = {
      {R"({"version":"1.0.0","pub_date":"2024-05-01T10:00:00Z","url":"https://h/p","signature":"s"})",
       true, "RFC 3339 date"},
      {R"({"version":"1.0.0","pub_date":"2024-05-01T10:00:00.123+09:00","url":"https://h/p","signature":"s"})",
       true, "fraction and offset"},
      {R"({"version":"1.0.0","pub_date":"2024-13-01T00:00:00Z","url":"https://h/p","signature":"s"})",
       false, "month 13"},
      {R"({"version":"1.0.0","pub_date":"2024-05-01","url":"https://h/p","signature":"s"})", false,
       "date without time"},
      {R"({"version":"1.0.0","notes":7,"url":"https://h/p","signature":"s"})", false,
       "notes not a string"},
      {R"({"version":"1.0.0","url":"https://h/p"})", false, "no signature, no platforms"},
      {R"({"version":"1.0.0","signature":"s"})", false, "no url, no platforms"},
      {R"({"version":"1.0.0","url":"/relative","signature":"s"})", false, "url not absolute"},
      {R"({"version":"1.0.0","platforms":{}})", true, "platforms make top-level url optional"},
      {R"({"version":"1.0.0","platforms":{},"url":5})", true, "top-level url ignored"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://h/p"}}})", false,
       "entry without signature"},
      {R"({"version":"1.0.0","platforms":{"other":{"signature":"s"}}})", false,
       "entry without url, even under an unused key"},
      {R"({"version":"1.0.0","platforms":[]})", false, "platforms not an object"},
      {R"(["version"])", false, "not an object"},
      {R"({"version":"1.0.0","extra":{"x":1},"url":"https://h/p","signature":"s"})", true,
       "unknown keys ignored"},
  };
  for (const auto& c : cases) {
    auto manifest = read(c.manifest);
    EXPECT_EQ(manifest.ok(), c.valid) << c.why << (manifest ? "" : ": " + manifest.error().text);
  }
  // Cut-off JSON and a lone 0xff byte, never valid in UTF-8, are both rejected at the JSON stage.
  EXPECT_FALSE(parse_manifest_json("{\"version\": ").ok());
  EXPECT_FALSE(parse_manifest_json("{\"version\": \"\xff\"}").ok());  // not UTF-8
}

// For the nsis target, windows-x86_64-nsis wins over windows-x86_64 whichever comes first, other
// kinds or architectures never match, and a manifest without platforms falls back to its top-level
// url.
TEST(UpdateManifest, PlatformKeyOrder) {
  const std::string nsis = R"("windows-x86_64-nsis":{"url":"https://h/nsis","signature":"n"})";
  const std::string plain = R"("windows-x86_64":{"url":"https://h/plain","signature":"p"})";
  const std::string linux_entry = R"("linux-x86_64":{"url":"https://h/linux","signature":"l"})";
  const std::string others = R"("windows-x86_64-msi":{"url":"https://h/msi","signature":"m"},)"
                             R"("windows-aarch64":{"url":"https://h/arm","signature":"a"})";
  const std::string top = R"("url":"https://h/top","signature":"t")";
  struct Case {
    std::string body;
    UpdateTarget target;
    std::string address;  // "" when no key is found
  };
  const Case cases[] = {
      {"\"platforms\":{" + plain + "," + nsis + "}", WINDOWS, "https://h/nsis"},
      {"\"platforms\":{" + plain + "}", WINDOWS, "https://h/plain"},
      {"\"platforms\":{" + others + "}", WINDOWS, ""},
      {top, WINDOWS, "https://h/top"},
      {"\"platforms\":{" + linux_entry + "," + nsis + "}", LINUX, "https://h/linux"},
      {"\"platforms\":{" + nsis + "," + plain + "}", LINUX, ""},  // only Windows entries
      {top, LINUX, "https://h/top"},
      // the "unknown" kind skips the kind key
      {R"("platforms":{"linux-x86_64-unknown":{"url":"https://h/u","signature":"u"}})", LINUX, ""},
  };
  for (const auto& c : cases) {
    auto manifest = read(R"({"version":"1.0.0",)" + c.body + "}");
    ASSERT_TRUE(manifest.ok()) << c.body;
    auto package = choose_update_package(*manifest, c.target);
    ASSERT_EQ(package.ok(), !c.address.empty()) << c.body;
    if (package) {
      EXPECT_EQ(package->address, c.address);
    } else {
      // A miss is a platform_not_found failure whose text starts with that failure's text and
      // names every key update_platform_keys gives for the target.
      EXPECT_TRUE(is_update_failure(package.error(), UpdateFailure::platform_not_found));
      EXPECT_TRUE(
          package.error().text.starts_with(update_failure_text(UpdateFailure::platform_not_found)));
      for (const auto& key : update_platform_keys(c.target)) {
        EXPECT_NE(package.error().text.find(key), std::string::npos) << "names the keys tried";
      }
    }
  }
}

TEST(UpdateManifest, DateTimes) {
  // A leap second on 29 February of a leap year, lower-case t and z, and a negative offset are all
  // accepted.
  for (const char* valid :
       {"2024-02-29T23:59:60Z", "1985-04-12t23:20:50.52z", "1996-12-19T16:39:57-08:00"}) {
    EXPECT_TRUE(is_rfc3339_date_time(valid)) << valid;
  }
  // Rejected in turn: 29 February in a non-leap year, 31 April, hour 24, a space for T, no offset,
  // a dot without digits, an offset without a colon, trailing text and a two-digit year.
  for (const char* invalid :
       {"2023-02-29T00:00:00Z", "2024-04-31T00:00:00Z", "2024-01-01T24:00:00Z",
        "2024-01-01 00:00:00Z", "2024-01-01T00:00:00", "2024-01-01T00:00:00.Z",
        "2024-01-01T00:00:00+0900", "2024-01-01T00:00:00Zx", "24-01-01T00:00:00Z"}) {
    EXPECT_FALSE(is_rfc3339_date_time(invalid)) << invalid;
  }
}

TEST(EndpointTemplate, FillsBothForms) {
  const UpdateTarget target{"windows", "x86_64", "nsis"};
  EXPECT_EQ(fill_endpoint_template("https://h/latest.json", "0.1.8", target),
            "https://h/latest.json");
  // The version is percent-encoded when it is filled in, so the plus of 0.1.8+2 becomes %2B.
  EXPECT_EQ(
      fill_endpoint_template("https://h/{{target}}/{{arch}}/{{bundle_type}}?v={{current_version}}",
                             "0.1.8+2", target),
      "https://h/windows/x86_64/nsis?v=0.1.8%2B2");
  // Placeholders written percent-encoded as %7B%7B…%7D%7D are filled too, and the control byte and
  // the two UTF-8 bytes become %01, %C3 and %A9.
  EXPECT_EQ(fill_endpoint_template("https://h/%7B%7Btarget%7D%7D-%7B%7Bcurrent_version%7D%7D",
                                   "1.0.0-\x01\xc3\xa9", target),
            "https://h/windows-1.0.0-%01%C3%A9");
}

}  // namespace
}  // namespace platform
