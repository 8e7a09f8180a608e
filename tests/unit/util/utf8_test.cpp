#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ambrin {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain {}", true},
      {std::string("a\0b", 3), true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},  // 2-, 3- and 4-byte forms
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", true},               // U+FFFF, U+10FFFF
      {"\x80", false},                                      // lone continuation byte
      {"\xc3", false},                                      // cut short
      {"\xe2\x82", false},
      {"\xc0\x80", false},          // overlong NUL
      {"\xe0\x80\xaf", false},      // overlong slash
      {"\xf0\x8f\xbf\xbf", false},  // overlong U+FFFF
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xc3\x28", false},  // bad continuation
      {"\xff", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8::is_valid(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace ambrin
