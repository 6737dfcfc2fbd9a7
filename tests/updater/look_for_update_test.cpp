/*
 * Runs look_for_update and fetch_update_package against a local HTTPS server to check version
 * comparison, manifest validation, endpoint fallback, address templates, request headers, platform
 * selection, certificate checks, stalls and downloads. The UpdateServer fixture makes a test CA
 * and certificates with openssl, starts a TestServer with them, and hands out clients from
 * test_client that trust that CA. Each test sets the answer for a path with serve before calling
 * the updater and counts requests with hits to tell which endpoints were asked. The last test
 * chains check, download, signature verification and installer launch, with recording hooks in
 * place of a real start and exit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/modules/updater/http_get.h"
#include "platform/modules/updater/updater.h"
#include "tests/updater/updater_test_support.h"

namespace platform {
namespace {

using namespace updater_test;

// Only the version fields and url vary; pub_date and signature are fixed, so each case's offer can
// be checked against the same values.
std::string manifest(const std::string& version_fields, const std::string& url) {
  return "{" + version_fields + R"(, "pub_date": "2026-01-02T03:04:05Z", "url": ")" + url +
         R"(", "signature": "c2ln"})";
}

// A real HTTPS server on 127.0.0.1 with a certificate of a CA made for this test alone.
class UpdateServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_program("openssl")) GTEST_SKIP() << "the openssl tool is not installed";
    ASSERT_TRUE(make_test_certificates(dir_.path(), certificates_));
    server_ = std::make_unique<TestServer>(certificates_);
    ASSERT_TRUE(server_->ok());
  }
  // Shuts the server down before the fixture's other members are destroyed.
  void TearDown() override { server_.reset(); }

  // The defaults describe a Linux x86_64 build running 0.1.8, the version VersionRules compares
  // against.
  UpdateClient client(std::vector<std::string> endpoints, const std::string& running = "0.1.8",
                      UpdateTarget target = {"linux", "x86_64", "unknown"}) {
    auto settings = test_settings("", "", running);
    settings.endpoints = std::move(endpoints);
    settings.target = std::move(target);
    return test_client(std::move(settings), certificates_);
  }
  // The single endpoint most tests use.
  UpdateClient client() { return client({server_->url("/latest.json")}); }

  // A server that stops answering until the test ends: before any byte of its answer, or after
  // the headers and a few bytes of the body (curl then waits for that burst to age out of its
  // five-second speed window).
  void stall(const std::string& path, bool after_first_bytes) {
    // The handlers keep a pointer to the server's stopping flag, poll it every 20 ms and return
    // once it is set.
    std::atomic<bool>* stopping = &server_->stopping;
    server_->on(
        path, [stopping, after_first_bytes](const httplib::Request&, httplib::Response& response) {
          // Without first bytes the handler blocks before any header is sent.
          if (!after_first_bytes) {
            while (!stopping->load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
          }
          // Sends four bytes once, then keeps the stream open by returning true until stopping is
          // set.
          response.set_chunked_content_provider(
              "application/octet-stream",
              [stopping, sent = false](std::size_t, httplib::DataSink& sink) mutable {
                if (!sent) sink.write("PK\x03\x04", 4);
                sent = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return !stopping->load();
              });
        });
  }

  TempDir dir_;
  TestCertificates certificates_;
  std::unique_ptr<TestServer> server_;
};

TEST_F(UpdateServer, VersionRules) {
  struct Case {
    std::string fields;
    std::string offered;  // "" none; "!" an invalid-manifest error
  };
  // Only a newer version is offered, leading v's dropped: a pre-release of 0.1.9 is newer than
  // 0.1.8, one of 0.1.8 is not, and 0.1.8+2 is offered. Fewer or more than three numbers, or both
  // version and name, make the manifest invalid.
  const Case cases[] = {
      {R"("version": "0.1.8")", ""},        // equal: no update
      {R"("version": "0.1.7")", ""},        // lower: never a downgrade
      {R"("version": "v0.1.9")", "0.1.9"},  // leading "v" dropped
      {R"("version": "vv0.1.9")", "0.1.9"},
      {R"("version": "0.1.9-beta.1")", "0.1.9-beta.1"},  // pre-release of a newer version
      {R"("version": "0.1.8-rc.1")", ""},                // pre-release of the running version
      {R"("version": "0.1.8+2")", "0.1.8+2"},            // build metadata decides last
      {R"("name": "0.1.9")", "0.1.9"},                   // "name" in place of "version"
      {R"("version": "0.1.9", "name": "0.1.9")", "!"},   // both
      {R"("version": "0.1")", "!"},
      {R"("version": "1.0.0.0")", "!"},
  };
  const auto updater = client();
  for (const auto& c : cases) {
    // The same client is reused while the served manifest changes before each check.
    server_->serve("/latest.json", 200, manifest(c.fields, "https://h.example/p.exe"));
    auto result = look_for_update(updater);
    if (c.offered == "!") {
      ASSERT_FALSE(result.ok()) << c.fields;
      EXPECT_TRUE(failed_with(result.error(), UpdateFailure::manifest_invalid)) << c.fields;
      continue;
    }
    ASSERT_TRUE(result.ok()) << c.fields << ": " << result.error().text;
    ASSERT_EQ(result->has_value(), !c.offered.empty()) << c.fields;
    // An offer carries the manifest's url, signature and pub_date unchanged.
    if (*result) {
      EXPECT_EQ((*result)->new_version, c.offered);
      EXPECT_EQ((*result)->package_address, "https://h.example/p.exe");
      EXPECT_EQ((*result)->package_signature, "c2ln");
      EXPECT_EQ((*result)->pub_date, "2026-01-02T03:04:05Z");
    }
  }
}

TEST_F(UpdateServer, AnswersOfOneEndpoint) {
  struct Case {
    int status;
    std::string body;
    std::optional<UpdateFailure> failure;  // none: the check yields no offer
  };
  // Only 204 means no update without error; another non-2xx status is no_release; a body that does
  // not parse is manifest_not_json, while a relative url or an impossible month in pub_date makes
  // a parsed manifest invalid.
  const Case cases[] = {
      {204, "", std::nullopt},               // no update
      {404, "", UpdateFailure::no_release},  // no manifest anywhere
      {500, "", UpdateFailure::no_release},
      {200, "{\"version\": ", UpdateFailure::manifest_not_json},
      {200, manifest(R"("version": "0.2.0")", "relative/p.exe"), UpdateFailure::manifest_invalid},
      {200, R"({"version": "0.2.0", "pub_date": "2024-13-01T00:00:00Z", "url": "https://h/p",
               "signature": "s"})",
       UpdateFailure::manifest_invalid},
  };
  const auto updater = client();
  for (const auto& c : cases) {
    server_->serve("/latest.json", c.status, c.body);
    auto result = look_for_update(updater);
    if (!c.failure) {
      ASSERT_TRUE(result.ok()) << c.status << ": " << result.error().text;
      EXPECT_FALSE(result->has_value());
    } else {
      ASSERT_FALSE(result.ok()) << c.status << " " << c.body;
      EXPECT_TRUE(failed_with(result.error(), *c.failure)) << result.error().text;
    }
  }
}

TEST_F(UpdateServer, EndpointsInTurn) {
  const std::string valid = manifest(R"("version": "0.2.0")", "https://h/p");
  server_->serve("/valid", 200, valid);
  server_->serve("/missing", 404, "");
  server_->serve("/invalid", 200, R"({"version": "2"})");
  server_->serve("/empty", 204, "");
  server_->serve("/garbage", 200, "<html>");
  // Nothing answers at this address, so it stands for an endpoint that gives no response.
  const std::string unreachable = "https://127.0.0.1:1/latest.json";
  struct Case {
    std::vector<std::string> paths;
    std::string expect;  // "offer", "none" or the failure's sentence
    bool second_asked;
  };
  // A non-2xx answer moves on without replacing the remembered failure, so unreachable then
  // /missing reports no_response, and /invalid then /missing reports manifest_invalid.
  const Case cases[] = {
      {{"/missing", "/valid"}, "offer", true},  // a non-2xx answer goes on, nothing remembered
      {{"/invalid", "/valid"}, "offer", true},  // a valid manifest forgets the remembered error
      {{"unreachable", "/valid"}, "offer", true},
      {{"/empty", "/valid"}, "none", false},  // 204 ends the check
      {{"/garbage", "/valid"},
       std::string(update_failure_text(UpdateFailure::manifest_not_json)),
       false},  // not JSON ends the check at once
      {{"unreachable", "/missing"},
       std::string(update_failure_text(UpdateFailure::no_response)),
       true},
      {{"/invalid", "/missing"},
       std::string(update_failure_text(UpdateFailure::manifest_invalid)),
       true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> endpoints;
    for (const auto& path : c.paths) {
      endpoints.push_back(path == "unreachable" ? unreachable : server_->url(path));
    }
    // Hit counts add up across cases, so only a rise during this check shows the second endpoint
    // was asked.
    const int asked_before = server_->hits(c.paths[1]);
    auto result = look_for_update(client(endpoints));
    const std::string label = c.paths[0] + " then " + c.paths[1];
    if (c.expect == "offer" || c.expect == "none") {
      ASSERT_TRUE(result.ok()) << label << ": " << result.error().text;
      EXPECT_EQ(result->has_value(), c.expect == "offer") << label;
    } else {
      ASSERT_FALSE(result.ok()) << label;
      // Only the leading sentence is compared, so any detail after it is ignored.
      EXPECT_TRUE(result.error().text.starts_with(c.expect))
          << label << ": " << result.error().text;
    }
    EXPECT_EQ(server_->hits(c.paths[1]) > asked_before, c.second_asked) << label;
  }
}

TEST_F(UpdateServer, RequestHeadersAndTemplate) {
  // The server sees the path decoded: "%2B" is the "+" of the running version.
  server_->serve("/linux/x86_64/0.1.8+1/latest.json", 204, "");
  // Each placeholder is replaced, including the one whose braces arrive percent-encoded: target
  // gives linux, arch x86_64 and current_version the running version.
  const auto updater = client(
      {server_->url("/{{target}}/%7B%7Barch%7D%7D/{{current_version}}/latest.json")}, "0.1.8+1");
  auto result = look_for_update(updater);
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_FALSE(result->has_value());
  // One hit at the filled-in path shows every placeholder was replaced.
  EXPECT_EQ(server_->hits("/linux/x86_64/0.1.8+1/latest.json"), 1);
  const auto headers = server_->last_headers();
  EXPECT_EQ(headers.at("Accept"), "application/json");
  EXPECT_EQ(headers.at("User-Agent"), UPDATER_USER_AGENT);
}

TEST_F(UpdateServer, PlatformEntryForThisBuild) {
  const std::string windows_only =
      R"({"version": "0.2.0", "platforms": {
            "windows-x86_64-nsis": {"url": "https://h/nsis.exe", "signature": "n"},
            "windows-x86_64": {"url": "https://h/plain.exe", "signature": "p"}}})";
  const std::string with_linux =
      R"({"version": "0.2.0", "platforms": {
            "windows-x86_64": {"url": "https://h/plain.exe", "signature": "p"},
            "linux-x86_64": {"url": "https://h/linux.zip", "signature": "l"}}})";
  struct Case {
    std::string body;
    UpdateTarget target;
    std::string address;  // "" the platform-not-found error
  };
  // The build's own target needs a matching platforms key; for windows_target the nsis entry is
  // chosen though a plain windows-x86_64 entry exists.
  const Case cases[] = {
      {windows_only, build_update_target(), ""},
      {with_linux, build_update_target(), "https://h/linux.zip"},
      {windows_only, windows_target(), "https://h/nsis.exe"},
  };
  for (const auto& c : cases) {
    server_->serve("/latest.json", 200, c.body);
    auto result = look_for_update(client({server_->url("/latest.json")}, "0.1.8", c.target));
    if (c.address.empty()) {
      ASSERT_FALSE(result.ok());
      EXPECT_TRUE(failed_with(result.error(), UpdateFailure::platform_not_found));
      // The error text names the os-arch key that was looked for.
      EXPECT_NE(result.error().text.find(c.target.os + "-x86_64"), std::string::npos);
    } else {
      ASSERT_TRUE(result.ok() && result->has_value());
      EXPECT_EQ((*result)->package_address, c.address);
    }
  }
}

TEST_F(UpdateServer, CertificateAndHostChecksStayOn) {
  server_->serve("/latest.json", 204, "");
  // Without the test CA the system store does not know the server's certificate.
  auto settings = test_settings(server_->url("/latest.json"), "");
  auto plain = prepare_update_client(settings);
  ASSERT_TRUE(plain.ok());
  auto untrusted = look_for_update(*plain);
  ASSERT_FALSE(untrusted.ok());
  EXPECT_TRUE(failed_with(untrusted.error(), UpdateFailure::no_response));
  // The certificate names 127.0.0.1 only, so the name "localhost" does not match it.
  const std::string port = server_->url("").substr(std::string("https://127.0.0.1:").size());
  auto by_name = look_for_update(client({"https://localhost:" + port + "/latest.json"}));
  ASSERT_FALSE(by_name.ok());
  EXPECT_TRUE(failed_with(by_name.error(), UpdateFailure::no_response));
  // Neither failed handshake reaches a handler, so no request is counted.
  EXPECT_EQ(server_->hits("/latest.json"), 0);
}

TEST_F(UpdateServer, StalledServerTimesOut) {
  // The manifest request gets no answer at all, which must end as no_response.
  stall("/latest.json", false);
  auto check = look_for_update(client());
  ASSERT_FALSE(check.ok());
  EXPECT_TRUE(failed_with(check.error(), UpdateFailure::no_response)) << check.error().text;

  // Serving the manifest again replaces the stalled handler for that path; the package then stalls
  // after its first bytes, which the download reports as download_broken instead of waiting on.
  server_->serve("/latest.json", 200, manifest(R"("version": "0.2.0")", server_->url("/p.zip")));
  stall("/p.zip", true);
  auto offer = look_for_update(client());
  ASSERT_TRUE(offer.ok() && offer->has_value());
  auto package = fetch_update_package(**offer);
  ASSERT_FALSE(package.ok());
  EXPECT_TRUE(failed_with(package.error(), UpdateFailure::download_broken)) << package.error().text;
}

TEST_F(UpdateServer, Download) {
  server_->serve("/latest.json", 200, manifest(R"("version": "0.2.0")", server_->url("/p.zip")));
  auto offer = look_for_update(client());
  ASSERT_TRUE(offer.ok() && offer->has_value());

  // A large body of one repeated byte checks that the download returns every byte unchanged.
  const std::string body(300000, '\x7f');
  server_->serve("/p.zip", 200, body, "application/octet-stream");
  auto package = fetch_update_package(**offer);
  ASSERT_TRUE(package.ok()) << package.error().text;
  EXPECT_EQ(*package, to_bytes(body));
  // Package requests ask for octet-stream, unlike the JSON Accept of the manifest request.
  EXPECT_EQ(server_->last_headers().at("Accept"), "application/octet-stream");

  server_->serve("/p.zip", 500, "oops", "text/plain");
  package = fetch_update_package(**offer);
  ASSERT_FALSE(package.ok());
  // A non-2xx download gives a text with the status code and its reason phrase.
  EXPECT_EQ(package.error().text,
            "The update package could not be downloaded: the server answered 500 Internal Server "
            "Error");
}

// The whole road of an install: check, download, verify, launch, with keys made now.
TEST_F(UpdateServer, SignedPackageReachesTheInstallerOnlyWhenItVerifies) {
  if (!has_program("minisign")) GTEST_SKIP() << "the minisign tool is not installed";
  TempDir key_dir, other_dir, temp;
  // Two separate keys, so a signature made with key fails against other's public key.
  MinisignKey key(key_dir.path()), other(other_dir.path());
  ASSERT_TRUE(key.ok() && other.ok());
  const std::string package = "MZ the new installer";
  const std::string signature = key.sign_b64(package, /*legacy=*/false);
  server_->serve("/latest.json", 200,
                 R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": ")" +
                     server_->url("/p.exe") + R"(", "signature": ")" + signature + R"("}}})");
  struct Case {
    const char* what;
    std::string served;
    std::string public_key;
    std::optional<UpdateFailure> failure;
  };
  // A foreign key yields key_mismatch and changed bytes under the right key signature_invalid;
  // neither may write into the temporary folder.
  const Case cases[] = {
      {"signed with another key", package, other.public_key_b64(), UpdateFailure::key_mismatch},
      {"altered after signing", package + " and more", key.public_key_b64(),
       UpdateFailure::signature_invalid},
      {"as signed", package, key.public_key_b64(), std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case swaps the served package while the manifest keeps the signature of the original
    // package.
    server_->serve("/p.exe", 200, c.served, "application/octet-stream");
    std::vector<std::string> events;
    auto settings = test_settings(server_->url("/latest.json"), c.public_key);
    settings.target = windows_target();
    settings.temp_folder = temp.path();
    settings.hooks.start_installer = [&events](const InstallerLaunch&) {
      events.push_back("start");
      return Result<void>();
    };
    settings.hooks.end_process = [&events] { events.push_back("exit"); };
    const UpdateClient updater = test_client(std::move(settings), certificates_);

    auto offer = look_for_update(updater);
    ASSERT_TRUE(offer.ok() && offer->has_value()) << c.what;
    auto bytes = fetch_update_package(**offer);
    ASSERT_TRUE(bytes.ok()) << c.what;
    // Verification is its own step, run on the downloaded bytes with the offer's signature and the
    // client's public key.
    auto verified =
        verify_update_package(*bytes, (*offer)->package_signature, updater.settings().public_key);
    if (c.failure) {
      ASSERT_FALSE(verified.ok()) << c.what;
      EXPECT_TRUE(failed_with(verified.error(), *c.failure))
          << c.what << ": " << verified.error().text;
      EXPECT_TRUE(temp.listing().empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(verified.ok()) << verified.error().text;
    ASSERT_TRUE(launch_update_installer(**offer, *bytes).ok());
    // No clean_up_before_exit hook is set here, so only start and exit are recorded.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "exit"}));
    // A successful launch leaves exactly one folder under the temporary folder.
    EXPECT_EQ(temp.listing().size(), 1u);
  }
}

}  // namespace
}  // namespace platform
