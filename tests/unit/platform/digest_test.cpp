/*
 * Runs md5_hex and hmac_sha256_hex over tables of published test inputs and compares the text they
 * return with the known digests, row by row.
 */
#include "platform/digest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ambrin {
namespace {

// One row for either test. The MD5 rows have no use for `key`. `hex` is compared as text, so the
// functions must answer lowercase digits without separators.
struct Vector {
  std::string key;
  std::string message;
  std::string hex;
};

TEST(DigestTest, Md5MatchesRfc1321Suite) {
  // The row with NULs is 18 bytes long, eight NULs and ten digits; code that took the message for
  // a C string would see nothing of it and give another digest.
  const Vector cases[] = {
      {"", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"", "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Bodies are bytes: embedded NULs count.
      {"", std::string(8, '\0') + "1234567890", "f143166d0670f7e3315253074a252fc6"},
  };
  for (const auto& c : cases) {
    auto hex = md5_hex(c.message);
    ASSERT_TRUE(hex.ok()) << hex.error();
    EXPECT_EQ(*hex, c.hex) << c.message;
  }
}

TEST(DigestTest, HmacSha256MatchesRfc4231Vectors) {
  // Holds the 25 bytes 0x01 to 0x19 in rising order.
  std::string key4;
  for (char b = 1; b <= 25; ++b) key4.push_back(b);
  const Vector cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key4, std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      // Keys longer than the 64-byte block are hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const auto& c : cases) {
    // Key first, then message: both are strings, so swapped arguments would still compile and show
    // up only as wrong digests.
    auto hex = hmac_sha256_hex(c.key, c.message);
    // A failed Result has no digest to dereference, so the test ends here; a wrong digest below is
    // reported and the loop goes on.
    ASSERT_TRUE(hex.ok()) << hex.error();
    EXPECT_EQ(*hex, c.hex) << c.message;
  }
}

}  // namespace
}  // namespace ambrin
