// minisign signatures (https://jedisct1.github.io/minisign/): a public-key file is a comment
// line and the base64 of "Ed" + key id (8) + Ed25519 key (32); a signature file is a comment
// line, the base64 of algorithm (2) + key id (8) + signature (64), "trusted comment: " + text,
// and the base64 of a global signature over signature + trusted-comment text.
#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/utf8.h"
#include "platform/modules/updater/sodium_init.h"
#include "platform/modules/updater/updater.h"

namespace platform {
namespace {

// Prefixes of the first and third lines of a minisign file; the untrusted comment's own text is
// never read.
constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::size_t KEY_ID_BYTES = 8;

// The key id and Ed25519 key from the key line of a public-key file.
struct PublicKey {
  std::array<unsigned char, KEY_ID_BYTES> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// A parsed signature file: the bytes of its second and fourth lines, and the trusted comment
// without its prefix.
struct Signature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 of the package
  std::array<unsigned char, KEY_ID_BYTES> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// Decodes padded standard base64; line breaks in the text are ignored.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
  // Every four base64 characters hold at most three bytes, and the extra 3 covers the rounding
  // down; for example, 56 characters give room for 45 bytes.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Decoding must consume the whole text, so an end pointer short of the text's end means trailing
  // characters that are not base64, and the text is rejected.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), "\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits decoded file text into lines, without their "\n" or "\r\n".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final newline yields no empty last line, since the loop stops once the text is empty, but
  // blank lines in the middle are kept; for example, "a", CR LF, LF, "b", LF gives "a", "", "b".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The text inside the outer base64 that a manifest and the key setting carry.
Result<std::string> decode_file_text(std::string_view base64, UpdateFailure failure) {
  const auto bytes = decode_base64(base64);
  if (!bytes) return update_error(failure, "it is not base64");
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return update_error(failure, "it is not UTF-8 text");
  return text;
}

Result<PublicKey> read_public_key(std::string_view base64) {
  constexpr auto FAILURE = UpdateFailure::public_key_malformed;
  auto text = decode_file_text(base64, FAILURE);
  if (!text) return text.error();
  const auto lines = split_lines(*text);
  // Only the first two lines are examined, and anything after the key line is ignored.
  if (lines.size() < 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) {
    return update_error(FAILURE, "it is not a comment line followed by a key line");
  }
  const auto key_line = decode_base64(lines[1]);
  if (!key_line || key_line->size() != 2 + KEY_ID_BYTES + crypto_sign_PUBLICKEYBYTES) {
    // The 42 bytes are 2 algorithm bytes, 8 key-id bytes and the 32-byte Ed25519 key.
    return update_error(FAILURE, "the key line does not hold 42 bytes");
  }
  // Both "Ed" and "ED" are accepted as the key's algorithm; only the signature's algorithm decides
  // whether the package is hashed first.
  if ((*key_line)[0] != 'E' || ((*key_line)[1] != 'd' && (*key_line)[1] != 'D')) {
    return update_error(FAILURE, "the key is not an Ed25519 key");
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), key_line->data() + 2, KEY_ID_BYTES);
  std::memcpy(key.key.data(), key_line->data() + 2 + KEY_ID_BYTES, key.key.size());
  return key;
}

Result<Signature> read_signature(std::string_view base64) {
  constexpr auto FAILURE = UpdateFailure::signature_malformed;
  auto text = decode_file_text(base64, FAILURE);
  if (!text) return text.error();
  const auto lines = split_lines(*text);
  // Lines beyond the fourth are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
      !lines[2].starts_with(TRUSTED_PREFIX)) {
    return update_error(FAILURE, "it does not have the four lines of a signature file");
  }
  const auto signature_line = decode_base64(lines[1]);
  if (!signature_line || signature_line->size() != 2 + KEY_ID_BYTES + crypto_sign_BYTES) {
    // The 74 bytes are 2 algorithm bytes, 8 key-id bytes and the 64-byte signature.
    return update_error(FAILURE, "the signature line does not hold 74 bytes");
  }
  Signature signature;
  const auto& bytes = *signature_line;
  if (bytes[0] == 'E' && bytes[1] == 'd') {
    signature.prehashed = false;
  } else if (bytes[0] == 'E' && bytes[1] == 'D') {
    signature.prehashed = true;
  } else {
    return update_error(FAILURE, "the signature algorithm is neither Ed nor ED");
  }
  std::memcpy(signature.key_id.data(), bytes.data() + 2, KEY_ID_BYTES);
  std::memcpy(signature.signature.data(), bytes.data() + 2 + KEY_ID_BYTES, crypto_sign_BYTES);
  // The comment is kept exactly as written after the prefix, because the global signature covers
  // these bytes.
  signature.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  const auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    return update_error(FAILURE, "the global signature line does not hold 64 bytes");
  }
  std::memcpy(signature.global_signature.data(), global->data(), crypto_sign_BYTES);
  return signature;
}

}  // namespace

// Checks that the package was signed by the given public key and that the trusted comment is
// unchanged. Both inputs are the base64 of whole minisign files. Every parse failure, key-id
// mismatch or failed check returns an update error, and success returns an empty result.
Result<void> verify_update_package(std::span<const std::uint8_t> package,
                                   std::string_view package_signature,
                                   std::string_view public_key) {
  // libsodium must be initialised before any of the calls below.
  ensure_sodium_ready();
  auto key = read_public_key(public_key);
  if (!key) return key.error();
  auto signature = read_signature(package_signature);
  if (!signature) return signature.error();
  // Comparing key ids first gives a distinct key_mismatch error, rather than a bare signature
  // failure, when the package was signed with another key.
  if (key->key_id != signature->key_id) return update_error(UpdateFailure::key_mismatch);

  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  const unsigned char* message = package.data();
  unsigned long long message_size = package.size();
  // For "ED" the signed message is the 64-byte BLAKE2b hash of the package instead of the package
  // itself; for "Ed" the package bytes are verified directly.
  if (signature->prehashed) {
    static_assert(crypto_generichash_BYTES_MAX == 64, "BLAKE2b-512");
    crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  if (crypto_sign_verify_detached(signature->signature.data(), message, message_size,
                                  key->key.data()) != 0) {
    return update_error(UpdateFailure::signature_invalid);
  }
  // The global signature's message is the 64 signature bytes followed by the trusted-comment text,
  // so the comment is bound to this exact package signature.
  std::vector<unsigned char> global_message(signature->signature.begin(),
                                            signature->signature.end());
  global_message.insert(global_message.end(), signature->trusted_comment.begin(),
                        signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), global_message.data(),
                                  global_message.size(), key->key.data()) != 0) {
    return update_error(UpdateFailure::signature_invalid, "the trusted comment was altered");
  }
  return {};
}

}  // namespace platform
