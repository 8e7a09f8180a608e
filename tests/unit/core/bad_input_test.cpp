// Hostile input must give a value or an error text, never a crash or a hang.
#include <gtest/gtest.h>

#include <string>

#include "core/json_text_read.hpp"
#include "core/records.hpp"
#include "core/versions.hpp"

namespace ambrin {
namespace {

using json_read::read;
using nlohmann::json;

// Deep enough that code using a stack frame or more for each level would risk running out of
// stack.
constexpr int kDepth = 100000;

// A depth of 3 gives "[[[]]]".
std::string nested_arrays(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(BadInput, DeeplyNestedArraysInADocument) {
  // The library parses and destroys such a value without recursing (copying it
  // would recurse, and the readers never copy).
  json deep = json::parse(nested_arrays(kDepth));
  // A record may also be written as an array of its fields in order. The outer array is taken that
  // way, and its first element, again an array, fails as the first field: a text here, a boolean
  // for McpServer below.
  EXPECT_EQ(read<McpServerMeta>(deep).error(), "invalid type: sequence, expected a string");
  EXPECT_EQ(read<McpServer>(deep).error(), "invalid type: sequence, expected a boolean");
  EXPECT_EQ(read<ArgumentValue>(deep).error(),
            "data did not match any variant of untagged enum ArgumentValue");
  EXPECT_EQ(read<ExternalMcpMeta>(deep).error(), "invalid type: sequence, expected a string");
  EXPECT_EQ(read<McpConnectTransport>(deep).error(),
            "data did not match any variant of untagged enum McpConnectTransport");
  // The unknown key "ignored" is passed over with its deep value, and the error comes from "name",
  // whose value has the same depth.
  json holder = json::parse(R"({"id":"i","ignored":)" + nested_arrays(kDepth) + R"(,"name":)" +
                            nested_arrays(kDepth) + "}");
  EXPECT_EQ(read<McpServerMeta>(holder).error(), "invalid type: sequence, expected a string");
}

TEST(BadInput, DeeplyNestedText) {
  EXPECT_EQ(parse_versions(nested_arrays(kDepth)).error(),
            "Failed to parse versions.json: invalid type: sequence, expected a string at line 1 "
            "column 1");
  const std::string ignored =
      R"({"uv":"1","node":"2","gateway":"3","x":)" + std::string(kDepth, '{') + "}";
  // The text before the braces is 39 characters long. The brace in column 40 opens the value of
  // "x", and the one in column 41 stands where a key has to be.
  EXPECT_EQ(parse_versions(ignored).error(),
            "Failed to parse versions.json: key must be a string at line 1 column 41");
  // Properly closed objects this time: a depth of 2 would give {"a":{"a":1}}. The value of an
  // unknown key is skipped at full depth and the document is accepted.
  std::string objects;
  for (int i = 0; i < kDepth; ++i) objects += R"({"a":)";
  objects += "1" + std::string(kDepth, '}');
  EXPECT_TRUE(parse_versions(R"({"uv":"1","node":"2","gateway":"3","x":)" + objects + "}").ok());
}

TEST(BadInput, VeryLongStrings) {
  // 8 << 20 is 8388608 characters, or 8 MiB.
  const std::string long_text(8 << 20, 'x');
  json value = {{"id", long_text}, {"name", 1}};
  auto r = read<McpServerMeta>(value);
  // The long id is valid, so the error names the number that follows and does not carry the long
  // text.
  EXPECT_EQ(r.error(), "invalid type: integer `1`, expected a string");
  auto v = parse_versions(R"({"uv":")" + long_text + R"(","node":"2","gateway":"3"})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->uv.size(), long_text.size());
  // Seven characters come before the long text, so the input ends at column 8388608 + 7 = 8388615.
  EXPECT_EQ(parse_versions(R"({"uv":")" + long_text).error(),
            "Failed to parse versions.json: EOF while parsing a string at line 1 column " +
                std::to_string(long_text.size() + 7));
}

TEST(BadInput, TextThatIsNotUtf8) {
  // A document value may hold such bytes when built in code; they are kept as given.
  json value = json(std::string("\xc3\x28"));
  // c3 opens a sequence of two bytes, but 28 is a plain "(" and cannot continue it.
  EXPECT_EQ(read<std::string>(value).value(), "\xc3\x28");
  // The error text has to be valid UTF-8, so the stray byte is replaced there and the "(" remains.
  EXPECT_EQ(read<bool>(value).error(),
            "invalid type: string \"\xEF\xBF\xBD(\", expected a boolean");
  // Outside a string the byte ff is a syntax error; inside one, as in the next line, the document
  // is still accepted.
  EXPECT_FALSE(parse_versions("{\"uv\":\xff}").ok());
  EXPECT_TRUE(parse_versions("{\"uv\":\"\xff\",\"node\":\"2\",\"gateway\":\"3\"}").ok());
}

TEST(BadInput, NumbersBeyondSixtyFourBits) {
  const std::string big = "123456789012345678901234567890";
  // An integer that does not fit in 64 bits is held as floating point, and ArgumentValue has no
  // variant for that.
  EXPECT_EQ(read<ArgumentValue>(json::parse(big)).error(),
            "data did not match any variant of untagged enum ArgumentValue");
  // Printed from the nearest double: the 17 digits that identify it, then zeros up to the 30
  // digits of the number, and ".0" in place of an exponent.
  EXPECT_EQ(read<std::string>(json::parse("-" + big)).error(),
            "invalid type: floating point `-123456789012345680000000000000.0`, expected a string");
  // The column is that of the number's last digit: 6 characters before it and 30 digits make 36.
  EXPECT_EQ(parse_versions(R"({"uv":)" + big + "}").error(),
            "Failed to parse versions.json: invalid type: floating point "
            "`123456789012345680000000000000.0`, expected a string at line 1 column 36");
}

}  // namespace
}  // namespace ambrin
