/*
 * Checks verify_update_package against stored minisign files from the conformance folder. Each
 * signature, in both the prehashed and the legacy form, must verify with the matching key. Each
 * altered package, signature or key must fail with one specific UpdateFailure. SetUp skips the
 * test when the public key file is missing. text() passes file contents through unchanged, so the
 * .b64 files reach the verifier as base64 strings.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/modules/updater/updater.h"
#include "tests/updater/updater_test_support.h"

namespace platform {
namespace {

using namespace updater_test;
namespace fs = std::filesystem;

// The vectors made with minisign 0.11 elsewhere: both signature forms, two messages, other key.
class MinisignVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TAVIK_CONFORMANCE_DIR) / "minisign";
    if (!fs::exists(dir_ / "minisign.pub.b64")) {
      GTEST_SKIP() << "minisign conformance vectors not found in " << dir_;
    }
  }
  std::string text(const std::string& name) { return read_file(dir_ / name); }
  std::vector<std::uint8_t> bytes(const std::string& name) { return to_bytes(text(name)); }
  fs::path dir_;
};

TEST_F(MinisignVectors, AllFourSignaturesVerify) {
  const std::string key = text("minisign.pub.b64");
  // The key file's base64 text must be exactly 152 characters; the "key truncated" case below
  // keeps only the first 148 of them.
  EXPECT_EQ(key.size(), 152u);
  // Two messages with two signature files each give the four verifications, all against the same
  // key.
  for (const char* message : {"msg-small.bin", "msg-64k.bin"}) {
    for (const char* suffix : {".minisig.b64", ".legacy.minisig.b64"}) {
      const auto result =
          verify_update_package(bytes(message), text(std::string(message) + suffix), key);
      EXPECT_TRUE(result.ok()) << message << suffix << ": "
                               << (result.ok() ? "" : result.error().text);
    }
  }
}

TEST_F(MinisignVectors, FailuresAreRejected) {
  const std::string key = text("minisign.pub.b64");
  const auto small = bytes("msg-small.bin");
  const auto large = bytes("msg-64k.bin");
  auto altered = small;
  // Flips the lowest bit of the first byte, so the package differs from the signed one by a single
  // bit.
  altered[0] ^= 1;
  // The trusted comment of the legacy signature, changed by one character.
  std::string signature_file = text("msg-small.bin.legacy.minisig");
  // Both strings are 20 characters, so the file keeps its length; it is base64-encoded in its case
  // below because the verifier takes signatures in base64.
  signature_file.replace(signature_file.find("timestamp:1700000000"), 20, "timestamp:1700000001");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> package;
    std::string signature;
    std::string key;
    UpdateFailure failure;
  };
  const Case cases[] = {
      {"other key", small, text("msg-small.bin.other-key.minisig.b64"), key,
       UpdateFailure::key_mismatch},
      {"other key file", small, text("msg-small.bin.minisig.b64"), text("other.pub.b64"),
       UpdateFailure::key_mismatch},
      {"wrong message, prehashed", large, text("msg-small.bin.minisig.b64"), key,
       UpdateFailure::signature_invalid},
      {"wrong message, legacy", large, text("msg-small.bin.legacy.minisig.b64"), key,
       UpdateFailure::signature_invalid},
      {"changed byte", altered, text("msg-small.bin.minisig.b64"), key,
       UpdateFailure::signature_invalid},
      {"changed trusted comment", small, base64(signature_file), key,
       UpdateFailure::signature_invalid},
      {"signature not base64", small, "%%%", key, UpdateFailure::signature_malformed},
      {"signature file given raw", small, text("msg-small.bin.minisig"), key,
       UpdateFailure::signature_malformed},
      {"signature not UTF-8", small, base64("\xff\xfe"), key, UpdateFailure::signature_malformed},
      {"key given raw", small, text("msg-small.bin.minisig.b64"), text("minisign.pub"),
       UpdateFailure::public_key_malformed},
      {"key truncated", small, text("msg-small.bin.minisig.b64"), key.substr(0, 148),
       UpdateFailure::public_key_malformed},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(failed_with(verify_update_package(c.package, c.signature, c.key), c.failure))
        << c.what;
  }
}

}  // namespace
}  // namespace platform
