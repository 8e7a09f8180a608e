/*
 * Tests the text helpers: one replaces ill-formed UTF-8 with U+FFFD, the others print values in a
 * quoted or a Some/None form.
 */
#include "util/text.hpp"

#include <gtest/gtest.h>

namespace ambrin {
namespace {

// A prefix that could still have become a character counts as one piece, so E2 82 gives one
// U+FFFD. In ED A0 80, A0 cannot follow ED, so the three bytes are replaced one by one. Literals
// are split before b because b is a hex digit and would join the escape.
TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A truncated three-byte sequence is one replacement, not two.
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      // Surrogates and overlong forms are ill-formed.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"end\xF0\x9F", "end\xEF\xBF\xBD"},
      {"\xF0\x9F\x9A", "\xEF\xBF\xBD"},
      // Beyond U+10FFFF.
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
  }
}

TEST(DebugQuoted, EscapesBackslashesAndQuotesOnly) {
  EXPECT_EQ(debug_quoted(R"(C:\a "b")"), R"("C:\\a \"b\"")");
  EXPECT_EQ(debug_quoted("line\n"), "\"line\n\"");
  EXPECT_EQ(debug_quoted(R"("\)"), R"("\"\\")");
  EXPECT_EQ(debug_quoted(""), R"("")");
  // The text inside Some is not quoted.
  EXPECT_EQ(debug_optional(std::string("1")), "Some(1)");
  EXPECT_EQ(debug_optional(std::nullopt), "None");
}

}  // namespace
}  // namespace ambrin
