/*
 * Pins down the wording of type errors, which other tests and callers see as whole sentences.
 * describe() names the value that was found, and read() joins that name to what was expected. The
 * first part goes through the kinds of JSON values one by one, and the rest checks the readers for
 * plain fields and collections.
 */
#include "core/json_read.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/records.hpp"

namespace ambrin::json_read {
namespace {

using nlohmann::json;

// The text is parsed before it is described, so a number case also covers the form in which the
// library stores it.
struct DescribeCase {
  std::string json_text;
  std::string found;
};

class DescribeTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTest, NamesWhatWasFound) {
  EXPECT_EQ(describe(json::parse(GetParam().json_text)), GetParam().found);
}

// The integer cases include the lowest signed and the highest unsigned 64-bit value. One more than
// the latter is 2 to the power of 64, stored as a double and printed from its shortest digits,
// hence the ending 552000.0. Floating-point numbers have a decimal point and no exponent, however
// long that gets: 1e300 has 300 zeros. In strings, quotes, backslashes and control characters are
// escaped, while "é😀" stays readable.
INSTANTIATE_TEST_SUITE_P(
    FoundValues, DescribeTest,
    ::testing::Values(DescribeCase{"null", "null"}, DescribeCase{"true", "boolean `true`"},
                      DescribeCase{"false", "boolean `false`"}, DescribeCase{"5", "integer `5`"},
                      DescribeCase{"-7", "integer `-7`"},
                      DescribeCase{"18446744073709551615", "integer `18446744073709551615`"},
                      DescribeCase{"-9223372036854775808", "integer `-9223372036854775808`"},
                      DescribeCase{"1.5", "floating point `1.5`"},
                      DescribeCase{"1.0", "floating point `1.0`"},
                      DescribeCase{"1e3", "floating point `1000.0`"},
                      DescribeCase{"-0.25", "floating point `-0.25`"},
                      DescribeCase{"1e-7", "floating point `0.0000001`"},
                      DescribeCase{"0.1", "floating point `0.1`"},
                      // beyond 64 bits an integer is held as floating point
                      DescribeCase{"18446744073709551616",
                                   "floating point `18446744073709552000.0`"},
                      DescribeCase{"1e300", "floating point `1" + std::string(300, '0') + ".0`"},
                      DescribeCase{R"("abc")", R"(string "abc")"},
                      DescribeCase{R"("a\"b\\c")", R"(string "a\"b\\c")"},
                      DescribeCase{R"("t\tn\nr\r")", R"(string "t\tn\nr\r")"},
                      DescribeCase{R"("\u0000\u001b\u007f")", R"(string "\0\u{1b}\u{7f}")"},
                      DescribeCase{R"("é😀")", R"(string "é😀")"}, DescribeCase{"[1]", "sequence"},
                      DescribeCase{"{}", "map"}));

TEST(Describe, ReplacesBytesThatAreNotUtf8) {
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
  // unsplit, the "b" would belong to the escape.
  EXPECT_EQ(describe(json(std::string("a\xff"
                                      "b"))),
            "string \"a\xEF\xBF\xBD"
            "b\"");
}

// Field readers that command-argument reading shares.
TEST(Primitives, GiveTheLibraryTexts) {
  EXPECT_EQ(read<std::string>(json(5)).error(), "invalid type: integer `5`, expected a string");
  // Null does not count as an empty text.
  EXPECT_EQ(read<std::string>(json(nullptr)).error(), "invalid type: null, expected a string");
  // Values are not converted: a text that spells a boolean is still a text.
  EXPECT_EQ(read<bool>(json("true")).error(), "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(read<std::string>(json("x")).value(), "x");
  EXPECT_TRUE(read<bool>(json(false)).ok());
  // A single text is not taken as a set of one.
  EXPECT_EQ(read<std::set<std::string>>(json("a")).error(),
            "invalid type: string \"a\", expected a sequence");
  using StringMap = std::map<std::string, std::string>;
  // The alias is needed because the preprocessor would split the macro's argument at the comma
  // between the map's template arguments.
  EXPECT_EQ(read<StringMap>(json::array()).error(), "invalid type: sequence, expected a map");
}

}  // namespace
}  // namespace ambrin::json_read
