/*
 * Produces minisign public keys and signatures, so that code which verifies them can be tested
 * without a stored secret key. The constructor makes a random key pair, and the const methods then
 * build file texts from that pair and the key id. Signatures of one object therefore verify
 * against its own public key and not against that of another.
 */
#pragma once

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ambrin::testing {

inline std::string to_base64(std::string_view bytes) {
  // The length macro counts the terminating zero that libsodium writes: 3 bytes need 4 characters
  // plus the zero, so 5, cut to 4 below.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

// A minisign key pair made afresh, writing public-key and signature files as minisign does.
class MinisignSigner {
 public:
  // The minisign format gives the key id eight bytes, so a replacement needs the same length. The
  // hexadecimal number in the public key's comment line is fixed text and does not follow it.
  explicit MinisignSigner(std::string key_id = "\x01\x23\x45\x67\x89\xab\xcd\xef")
      : key_id_(std::move(key_id)) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
  }

  // The second line packs 2 bytes of algorithm, 8 of key id and 32 of key, 42 in all, which makes
  // 56 Base64 characters.
  std::string public_key_file() const {
    return "untrusted comment: minisign public key: 0123456789ABCDEF\n" +
           to_base64("Ed" + key_id_ + bytes(public_key_)) + "\n";
  }
  // Encodes the whole two-line file, so the key itself is in Base64 twice.
  std::string public_key_base64() const { return to_base64(public_key_file()); }

  // `prehashed` signs the BLAKE2b-512 hash ("ED"), otherwise the data itself ("Ed").
  std::string signature_file(
      std::string_view data, bool prehashed = true,
      const std::string& trusted_comment = "timestamp:1748333347\tfile:ambrin") const {
    // Declared outside the branch because `data` may be pointed at it and is still read by sign()
    // below.
    std::string hash;
    if (prehashed) {
      hash.resize(crypto_generichash_BYTES_MAX);
      crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                         0);
      data = hash;
    }
    const std::string signature = sign(data);
    // The last line signs the raw signature followed by the trusted comment, without the "trusted
    // comment: " label, the algorithm or the key id. A changed trusted comment therefore breaks
    // that second signature while the first still holds.
    return "untrusted comment: signature from minisign secret key\n" +
           to_base64((prehashed ? "ED" : "Ed") + key_id_ + signature) +
           "\ntrusted comment: " + trusted_comment + "\n" +
           to_base64(sign(signature + trusted_comment)) + "\n";
  }
  std::string signature_base64(std::string_view data, bool prehashed = true) const {
    return to_base64(signature_file(data, prehashed));
  }

 private:
  template <std::size_t N>
  static std::string bytes(const std::array<unsigned char, N>& array) {
    return std::string(reinterpret_cast<const char*>(array.data()), N);
  }
  std::string sign(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_key_.data());
    return bytes(signature);
  }

  std::string key_id_;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
};

}  // namespace ambrin::testing
