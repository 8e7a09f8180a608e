/*
 * Checks data against a minisign signature with libsodium. verify_release runs the whole chain: it
 * decodes the outer Base64 of both files, parses their lines into a key and a signature, and
 * passes these to verify. The parsers check every decoded length before they copy fixed-size
 * fields out of it. verify then needs two Ed25519 checks to pass, one over the data and one over
 * the signature with its trusted comment.
 */
#include "shell/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ambrin::shell::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The static
  // makes the call happen once, even with several threads, and its outcome is kept.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view text) {
  auto start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// The views point into `text`, which must outlive them. Blank lines are kept as empty views, so
// line positions stay true, but a final newline adds no line: "a\nb\n" gives two.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(trim(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, std::string_view bytes) {
  // Reads N bytes without checking the length, so callers must have made sure that `bytes` holds
  // that many.
  std::memcpy(target.data(), bytes.data(), N);
}

bool ed25519_verify(const std::array<std::uint8_t, 64>& signature, std::string_view message,
                    const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return err("the cryptography library cannot be initialised");
  // An upper bound, cut to the real length after decoding. Four characters make at most three
  // bytes, and the extra 3 covers the division's rounding: a key line of 56 characters gets 45
  // bytes of room and fills 42.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // No characters are set to be ignored and no end pointer is passed, so a space or line break
  // anywhere in the text makes the decoding fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return err("invalid Base64 text");
  }
  bytes.resize(length);
  return bytes;
}

Result<MinisignPublicKey> parse_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
    return err("invalid minisign public key: expected a comment line and a key line");
  }
  auto bytes = decode_base64(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which makes the copies
  // below stay in range.
  if (!bytes || bytes->size() != 42) return err("invalid minisign public key: bad key line");
  if (bytes->substr(0, 2) != "Ed") return err("unsupported minisign public key algorithm");
  MinisignPublicKey key;
  copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

Result<MinisignSignature> parse_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return err("invalid minisign signature: expected four lines with their comments");
  }
  auto line = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The signature line holds 2 + 8 + 64 = 74 bytes; the global line is a bare signature of 64.
  if (!line || line->size() != 74 || !global || global->size() != 64) {
    return err("invalid minisign signature: bad signature line");
  }
  MinisignSignature signature;
  const auto algorithm = line->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED")
    return err("unsupported minisign signature algorithm");
  signature.prehashed = algorithm == "ED";
  copy_into(signature.key_id, std::string_view(*line).substr(2, 8));
  copy_into(signature.signature, std::string_view(*line).substr(10, 64));
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(signature.global_signature, *global);
  return signature;
}

Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                    std::string_view data) {
  if (!sodium_ready()) return err("the cryptography library cannot be initialised");
  // Key ids are not proof of anything; comparing them first gives a clearer error than a failed
  // signature would.
  if (key.key_id != signature.key_id) {
    return err("the signature was made with another key than the updater's public key");
  }
  // Declared outside the branch because `data` becomes a view of it and is still read after the
  // branch ends.
  std::string hash;
  if (signature.prehashed) {
    hash.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    data = hash;
  }
  if (!ed25519_verify(signature.signature, data, key.key)) {
    return err("signature verification failed: the update does not match its signature");
  }
  // The message is the 64 raw signature bytes followed by the comment text, which ties the comment
  // to this very signature.
  std::string global_message(reinterpret_cast<const char*>(signature.signature.data()),
                             signature.signature.size());
  global_message += signature.trusted_comment;
  if (!ed25519_verify(signature.global_signature, global_message, key.key)) {
    return err("signature verification failed: the trusted comment does not match");
  }
  return {};
}

Result<void> verify_release(std::string_view public_key_base64, std::string_view signature_base64,
                            std::string_view data) {
  // The outer text is trimmed because decode_base64 refuses white space, such as a newline at the
  // end of a configured key.
  auto key_text = decode_base64(trim(public_key_base64));
  if (!key_text) return err("invalid minisign public key: " + key_text.error());
  auto key = parse_public_key(*key_text);
  if (!key) return key.error_value();
  auto signature_text = decode_base64(trim(signature_base64));
  if (!signature_text) return err("invalid minisign signature: " + signature_text.error());
  auto signature = parse_signature(*signature_text);
  if (!signature) return signature.error_value();
  return verify(*key, *signature, data);
}

}  // namespace ambrin::shell::updater
