/*
 * Feeds text through parse_json_document and to_pretty_text and compares the printed form byte for
 * byte, since users' files are rewritten this way. Most tests go through reprinted; the others
 * check refusals and the conversion from the library's own JSON type.
 */
#include "integration/json_document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambrin::integration {
namespace {

// A refused text is recorded as a failure and gives an empty string, so the caller's comparison
// fails too without reading a missing document.
std::string reprinted(std::string_view text) {
  auto document = parse_json_document(text);
  EXPECT_TRUE(document.ok()) << document.error();
  return document.ok() ? to_pretty_text(*document) : "";
}

// The first two numbers exceed 64 bits, and the last two are the largest unsigned and signed
// 64-bit values.
TEST(JsonDocument, NumbersComeBackAsWritten) {
  EXPECT_EQ(reprinted(R"([123456789012345678901234567890, -98765432109876543210987, 1.50, 1e3,
                          -0, 0.0, 2E+10, -3e-2, 18446744073709551615, 9223372036854775807])"),
            "[\n  123456789012345678901234567890,\n  -98765432109876543210987,\n  1.50,\n  1e3,\n"
            "  -0,\n  0.0,\n  2E+10,\n  -3e-2,\n  18446744073709551615,\n  9223372036854775807\n]");
  // Digits inside texts and keys are not numbers.
  EXPECT_EQ(reprinted(R"({"1e5": "-12 \" 7", "k": 0.10})"),
            "{\n  \"1e5\": \"-12 \\\" 7\",\n  \"k\": 0.10\n}");
}

TEST(JsonDocument, PrettyFormSortsKeysByBytesAtEveryDepth) {
  EXPECT_EQ(
      reprinted(
          R"({"b": {"z": 1, "a": [{"y": null, "x": true}]}, "é": 1, "Z": 2, "a": {}, "A": []})"),
      "{\n"
      "  \"A\": [],\n"
      "  \"Z\": 2,\n"
      "  \"a\": {},\n"
      "  \"b\": {\n"
      "    \"a\": [\n"
      "      {\n"
      "        \"x\": true,\n"
      "        \"y\": null\n"
      "      }\n"
      "    ],\n"
      "    \"z\": 1\n"
      "  },\n"
      "  \"é\": 1\n"
      "}");
}

TEST(JsonDocument, TextsAreEscapedOnlyWhereJsonRequires) {
  EXPECT_EQ(reprinted(R"(["C:\\Users\\me", "a\/b", "\u00e9\u65e5 🚀", "q\"\n\t\u0001\u007f"])"),
            "[\n  \"C:\\\\Users\\\\me\",\n  \"a/b\",\n  \"é日 🚀\",\n"
            "  \"q\\\"\\n\\t\\u0001\x7f\"\n]");
}

TEST(JsonDocument, RepeatedKeyKeepsItsLastValue) {
  EXPECT_EQ(reprinted(R"({"a": 1, "a": {"b": 2}})"), "{\n  \"a\": {\n    \"b\": 2\n  }\n}");
}

TEST(JsonDocument, RefusesWhatIsNotOneJsonValue) {
  // 129 nested arrays are refused and 128 accepted below. 1e999 is refused because it overflows a
  // double, although accepted numbers keep their spelling.
  for (const std::string& text : std::vector<std::string>{
           "", " ", "{", "{} {}", "{\"a\": 1,}", "// note\n{}", "\xEF\xBB\xBF{}", "[1e999]",
           std::string(129, '[') + std::string(129, ']')}) {
    auto document = parse_json_document(text);
    ASSERT_FALSE(document.ok()) << text;
    // The library's exception prefix must not reach the user.
    EXPECT_EQ(document.error().find("[json.exception"), std::string::npos) << document.error();
  }
  EXPECT_TRUE(parse_json_document(std::string(128, '[') + std::string(128, ']')).ok());
  EXPECT_TRUE(parse_json_document(" \n null \n").ok());
}

TEST(JsonDocument, ConvertsFromTheLibraryModel) {
  // The list {"a", "b"} becomes an array, not an object, because its elements are not pairs.
  nlohmann::json value = {{"command", "n"}, {"args", {"a", "b"}}, {"n", 1.5}, {"e", nullptr}};
  EXPECT_EQ(to_pretty_text(from_library_json(value)),
            "{\n  \"args\": [\n    \"a\",\n    \"b\"\n  ],\n  \"command\": \"n\",\n  \"e\": null,\n"
            "  \"n\": 1.5\n}");
}

}  // namespace
}  // namespace ambrin::integration
