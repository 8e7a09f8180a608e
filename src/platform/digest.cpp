/*
 * Computes digests with libcrypto in one call each and returns them as hexadecimal text. Both
 * functions let the library write raw bytes and their count into a stack buffer, then pass exactly
 * that many bytes to the shared hex conversion.
 */
#include "platform/digest.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace ambrin {
namespace {

std::string to_hex(const unsigned char* bytes, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first, so byte 0xaf gives "a" (10) and then "f" (15).
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return text;
}

}  // namespace

Result<std::string> md5_hex(std::string_view data) {
  // Room for the longest digest libcrypto makes; `length` tells how much of it was filled, 16
  // bytes for MD5.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    return err("MD5 digest unavailable");
  }
  return to_hex(digest, length);
}

Result<std::string> hmac_sha256_hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // HMAC reads a null key pointer as "no key given", so an empty key needs a real address.
  static const unsigned char kEmpty = 0;
  const void* key_bytes = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
  if (HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
           &length) == nullptr) {
    return err("HMAC-SHA256 digest unavailable");
  }
  return to_hex(digest, length);
}

}  // namespace ambrin
