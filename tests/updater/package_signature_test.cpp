/*
 * Generates two fresh minisign key pairs and signs a 100,016-byte package in both the legacy and
 * the prehashed form. verify_update_package must accept it with the signing key, but reject it
 * with the other key, after one appended byte, and as an empty package. The test skips when the
 * minisign program is not on the path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/modules/updater/updater.h"
#include "tests/updater/updater_test_support.h"

namespace platform {
namespace {

using namespace updater_test;
namespace fs = std::filesystem;

// Keys and signatures made now with the minisign tool, in both of its signature forms.
TEST(PackageSignature, FreshKeysBothForms) {
  if (!has_program("minisign")) GTEST_SKIP() << "the minisign tool is not installed";
  // Separate folders, since each key writes its files under fixed names inside its folder.
  TempDir dir_a, dir_b;
  MinisignKey key(dir_a.path()), other(dir_b.path());
  ASSERT_TRUE(key.ok() && other.ok());
  const std::string package = "MZ an installer\n" + std::string(100000, 'x');
  for (bool legacy : {true, false}) {
    const std::string signature = key.sign_b64(package, legacy);
    EXPECT_TRUE(verify_update_package(to_bytes(package), signature, key.public_key_b64()).ok())
        << (legacy ? "legacy" : "prehashed");
    EXPECT_TRUE(
        failed_with(verify_update_package(to_bytes(package), signature, other.public_key_b64()),
                    UpdateFailure::key_mismatch));
    EXPECT_TRUE(
        failed_with(verify_update_package(to_bytes(package + "!"), signature, key.public_key_b64()),
                    UpdateFailure::signature_invalid));
    EXPECT_TRUE(failed_with(verify_update_package({}, signature, key.public_key_b64()),
                            UpdateFailure::signature_invalid));
  }
}

}  // namespace
}  // namespace platform
