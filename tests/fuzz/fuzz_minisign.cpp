// fuzz-links: tavik_platform_updater sodium
// Any key and signature texts: checking a package never crashes. A signature made for the package
// with a known key verifies (plain and prehashed, with any one-line trusted comment), and no
// longer does once one byte of the package, of the trusted comment or of the key id changes.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules/updater/updater.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
};

constexpr std::string_view KEY_ID = "\x01\x02\x03\x04\x05\x06\x07\x08";

const KeyPair& key_pair() {
  static const KeyPair pair = [] {
    if (sodium_init() < 0) std::abort();
    KeyPair made;
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(made.public_key.data(), made.secret_key.data(), seed.data());
    return made;
  }();
  return pair;
}

std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::string as_text(const unsigned char* bytes, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// The public-key file, as the setting carries it (base64 of the whole file).
std::string key_setting(std::string_view key_id) {
  const std::string line = "Ed" + std::string(key_id) +
                           as_text(key_pair().public_key.data(), key_pair().public_key.size());
  return base64("untrusted comment: minisign public key\n" + base64(line) + "\n");
}

// The signature file over `package` and `trusted_comment`, as a manifest carries it; the file
// shows `shown_comment` as its trusted comment.
std::string signature_setting(std::string_view package, bool prehashed,
                              std::string_view trusted_comment, std::string_view shown_comment) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(package.data());
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  const unsigned char* message = bytes;
  std::size_t message_size = package.size();
  if (prehashed) {
    crypto_generichash(hash.data(), hash.size(), bytes, package.size(), nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, message, message_size,
                       key_pair().secret_key.data());
  const std::string signature_text = as_text(signature.data(), signature.size());
  const std::string global_message = signature_text + std::string(trusted_comment);
  std::array<unsigned char, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(global_message.data()),
                       global_message.size(), key_pair().secret_key.data());
  const std::string file =
      "untrusted comment: signature\n" +
      base64(std::string(prehashed ? "ED" : "Ed") + std::string(KEY_ID) + signature_text) +
      "\ntrusted comment: " + std::string(shown_comment) + "\n" +
      base64(as_text(global.data(), global.size())) + "\n";
  return base64(file);
}

bool verifies(std::string_view package, std::string_view signature, std::string_view key) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(package.data());
  return platform::verify_update_package({bytes, package.size()}, signature, key).ok();
}

}  // namespace

// Parts: a key text, a signature text, a trusted comment and the package.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts =
      fuzz::split_parts(std::string_view(reinterpret_cast<const char*>(data), size), 4);
  const std::string_view package = parts[3];
  const std::string key = key_setting(KEY_ID);

  // Texts from outside, against the package, alone and with the known key.
  (void)verifies(package, parts[1], parts[0]);
  (void)verifies(package, parts[1], key);

  // The trusted comment as one line of ASCII text, as a signer writes it.
  std::string comment;
  for (const char c : parts[2]) {
    if (c != '\n' && c != '\r' && static_cast<unsigned char>(c) < 0x80) comment.push_back(c);
  }
  for (const bool prehashed : {false, true}) {
    const std::string signature = signature_setting(package, prehashed, comment, comment);
    fuzz::require(verifies(package, signature, key), "a true signature verifies", comment);
    fuzz::require(!verifies(package, signature, key_setting("\x01\x02\x03\x04\x05\x06\x07\x09")),
                  "another key id is refused", comment);
    if (!package.empty()) {
      std::string altered(package);
      altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 0x01);
      fuzz::require(!verifies(altered, signature, key), "an altered package is refused", comment);
    }
    fuzz::require(
        !verifies(package, signature_setting(package, prehashed, comment, comment + "x"), key),
        "an altered trusted comment is refused", comment);
  }
  return 0;
}
