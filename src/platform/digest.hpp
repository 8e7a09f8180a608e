#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ambrin {

// MD5 of `data` as 32 lowercase hexadecimal digits. Fails only when libcrypto
// offers no MD5 (a FIPS-only configuration) or cannot allocate.
Result<std::string> md5_hex(std::string_view data);

// HMAC over SHA-256 as 64 lowercase hexadecimal digits; the key may have any length.
Result<std::string> hmac_sha256_hex(std::string_view key, std::string_view message);

}  // namespace ambrin
