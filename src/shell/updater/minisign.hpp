#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::shell::updater {

using KeyId = std::array<std::uint8_t, 8>;

// The key of a minisign public-key file: "Ed", the key id and an Ed25519 public key.
struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

// A minisign signature file: the signature of the data ("Ed": of the data itself,
// "ED": of its BLAKE2b-512 hash), the trusted comment and the global signature, which
// covers the signature and the trusted comment together.
struct MinisignSignature {
  bool prehashed = false;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

Result<std::string> decode_base64(std::string_view text);

// Reads the text of a public-key file: an untrusted comment line, then the Base64 key line.
Result<MinisignPublicKey> parse_public_key(std::string_view file_text);

// Reads the text of a signature file: untrusted comment, signature line, trusted comment,
// global signature line.
Result<MinisignSignature> parse_signature(std::string_view file_text);

Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                    std::string_view data);

// The release form: the public key and the signature are each Base64 of their whole file.
Result<void> verify_release(std::string_view public_key_base64, std::string_view signature_base64,
                            std::string_view data);

}  // namespace ambrin::shell::updater
