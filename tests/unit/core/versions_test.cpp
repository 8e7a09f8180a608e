/*
 * Pins down how the text of versions.json becomes three version strings, down to the wording and
 * position in the error messages. A table of texts runs through parse_versions without touching
 * the disk. A fixture then puts files under a scratch folder and calls read_versions, which adds
 * the failures of opening and decoding the file. Parse errors begin with "Failed to parse" and
 * read errors with "Failed to read", so the two stages can be told apart. The last test reads the
 * file kept in the repository.
 */
#include "core/versions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;

struct TextCase {
  std::string label;
  std::string text;
  std::string error;  // empty: reads as uv "1", node "2", gateway "3"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failing case would be shown as the raw bytes of the struct. The suite has
// no name generator, so cases are numbered and the label is what identifies them.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.label;
}

// The leading :: is needed: inside ambrin a plain testing means ambrin::testing, where ScratchDir
// lives.
class ParseVersionsTest : public ::testing::TestWithParam<TextCase> {};

// Columns count from 1 and mark where reading stopped. A number of the wrong type is reported at
// its last character: in {"uv":"1","node":5 the 5 is column 18. A sequence is reported before its
// bracket is taken, so the [ at column 32 gives 31. A repeated key is reported at its closing
// quote, column 44, before its value is read, while a missing field shows up at the closing brace,
// column 26.
TEST_P(ParseVersionsTest, ReadsTextWithPositions) {
  auto r = parse_versions(GetParam().text);
  if (GetParam().error.empty()) {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (Versions{"1", "2", "3"}));
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Failed to parse versions.json: " + GetParam().error);
  }
}

// Deep enough that a parser calling itself once per bracket would risk running out of stack, even
// though the value belongs to a key that is ignored.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

// An ignored value is still checked for syntax, so 01 under x fails, but its size does not matter:
// 1e999 passes under x and is out of range under uv. Values too small become zero and keep their
// sign, hence -0.0. In 0.001e-9223372036854775807 the three decimals would take the exponent to
// -9223372036854775810, below the signed 64-bit minimum, so adjusting it must not wrap.
// 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds, and is read as
// floating point.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionsTest,
    ::testing::Values(
        TextCase{"keyed", R"({"uv":"1","node":"2","gateway":"3"})", ""},
        TextCase{"any order, further keys of any type",
                 "\t{ \"gateway\" : \"3\", \"x\": [1, {\"a\": null}, -2.5e3, true, \"\\u00e9\"],"
                 " \"node\":\"2\", \"uv\":\"1\", \"y\": {} }\r\n",
                 ""},
        TextCase{"trailing blank lines", "{\"uv\":\"1\",\"node\":\"2\",\"gateway\":\"3\"}\n\n\n",
                 ""},
        TextCase{"array", R"(["1","2","3"])", ""},
        TextCase{"escapes in a version", R"({"uv":"\u0031","node":"\u0032","gateway":"3"})", ""},
        TextCase{"deeply nested ignored value",
                 R"({"uv":"1","node":"2","gateway":"3","x":)" + kDeep + "}", ""},
        TextCase{"missing uv", R"({"node":"1","gateway":"2"})",
                 "missing field `uv` at line 1 column 26"},
        TextCase{"node a number", R"({"uv":"1","node":5,"gateway":"2"})",
                 "invalid type: integer `5`, expected a string at line 1 column 18"},
        TextCase{"first fault in text order", R"({"node":1.5,"uv":2})",
                 "invalid type: floating point `1.5`, expected a string at line 1 column 11"},
        TextCase{"string found", R"({"uv":"1","node":"2","gateway":["x"]})",
                 "invalid type: sequence, expected a string at line 1 column 31"},
        TextCase{"lines and columns", "{\n  \"uv\": \"1\",\n  \"node\": true\n}",
                 "invalid type: boolean `true`, expected a string at line 3 column 14"},
        TextCase{"duplicate gateway", R"({"uv":"1","node":"2","gateway":"3","gateway":"4"})",
                 "duplicate field `gateway` at line 1 column 44"},
        TextCase{"array of two", R"(["1","2"])",
                 "invalid length 2, expected struct Versions with 3 elements at line 1 column 9"},
        TextCase{"array of four", R"(["1","2","3","4"])",
                 "trailing characters at line 1 column 14"},
        TextCase{"second value", R"({"uv":"1","node":"2","gateway":"3"} {})",
                 "trailing characters at line 1 column 37"},
        TextCase{"byte-order mark", "\xEF\xBB\xBF{\"uv\":\"1\",\"node\":\"2\",\"gateway\":\"3\"}",
                 "expected value at line 1 column 1"},
        TextCase{"empty", "", "EOF while parsing a value at line 1 column 0"},
        TextCase{"a string", R"("1.0")",
                 R"(invalid type: string "1.0", expected struct Versions at line 1 column 5)"},
        TextCase{"unclosed object", R"({"uv":"1")",
                 "EOF while parsing an object at line 1 column 9"},
        TextCase{"trailing comma", R"({"uv":"1",})", "trailing comma at line 1 column 11"},
        TextCase{"key not a string", R"({uv:"1"})", "key must be a string at line 1 column 2"},
        TextCase{"missing colon", R"({"uv" "1"})", "expected `:` at line 1 column 7"},
        TextCase{"bad literal", R"({"x":nul})", "expected ident at line 1 column 9"},
        TextCase{"control character", "{\"uv\":\"a\x01\"}",
                 "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                 "column 9"},
        TextCase{"invalid escape", R"({"uv":"\q"})", "invalid escape at line 1 column 9"},
        TextCase{"lone surrogate", R"({"uv":"\udc00"})",
                 "lone leading surrogate in hex escape at line 1 column 13"},
        TextCase{"leading zero", R"({"x":01})", "invalid number at line 1 column 7"},
        TextCase{"huge number ignored", R"({"x":1e999,"uv":"1","node":"2","gateway":"3"})", ""},
        TextCase{"huge number found", R"({"uv":1e999})", "number out of range at line 1 column 11"},
        TextCase{"tiny number found", R"({"uv":-1e-999})",
                 "invalid type: floating point `-0.0`, expected a string at line 1 column 13"},
        TextCase{"exponent at the limit, large", R"({"node":1e9223372036854775807})",
                 "number out of range at line 1 column 29"},
        TextCase{"exponent at the limit, tiny", R"({"node":0.001e-9223372036854775807})",
                 "invalid type: floating point `0.0`, expected a string at line 1 column 34"},
        TextCase{"integer beyond 64 bits", R"({"uv":18446744073709551616})",
                 "invalid type: floating point `18446744073709552000.0`, expected a string at "
                 "line 1 column 26"},
        TextCase{"unclosed deep value", R"({"x":)" + std::string(100000, '['),
                 "EOF while parsing a list at line 1 column 100005"}));

class ReadVersionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "resources");
    paths_.executable_dir = root_.path();
  }
  void write(const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. Opening truncates, so a second write replaces the first.
    std::ofstream(root_ / "resources" / "versions.json", std::ios::binary) << text;
  }

  testing::ScratchDir root_;
  AppPaths paths_;
};

TEST_F(ReadVersionsTest, ReadsTheFileAnewOnEveryCall) {
  write(R"({"uv":"0.9.5","node":"22.24.0","gateway":"0.1.0"})");
  auto first = read_versions(paths_);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, (Versions{"0.9.5", "22.24.0", "0.1.0"}));
  // A result cached from the first call would fail here. The blanks around 3 show that versions
  // are not trimmed.
  write(R"({"uv":"1","node":"2","gateway":" 3 "})");
  auto second = read_versions(paths_);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->gateway, " 3 ");
}

TEST_F(ReadVersionsTest, ReadFailures) {
  // SetUp made the resources folder, so the file alone is missing.
  EXPECT_EQ(read_versions(paths_).error(),
            "Failed to read versions.json: No such file or directory (os error 2)");
  // The byte 0xFF occurs nowhere in valid UTF-8, so this fails as a read error before any JSON is
  // looked at.
  write("{\"uv\":\"\xff\"}");
  EXPECT_EQ(read_versions(paths_).error(),
            "Failed to read versions.json: stream did not contain valid UTF-8");
  // The file has to go first, since a folder of the same name cannot be created beside it.
  fs::remove(root_ / "resources" / "versions.json");
  fs::create_directory(root_ / "resources" / "versions.json");
  EXPECT_EQ(read_versions(paths_).error(),
            "Failed to read versions.json: Is a directory (os error 21)");
}

TEST(DeliveredVersions, TheRepositoryFileReads) {
  AppPaths paths;
  // Goes up two levels from the fixtures folder, so that resources is found beneath:
  // /r/tests/fixtures gives /r. A trailing slash in the macro would use up one of the two steps.
  paths.executable_dir = fs::path(AMBRIN_TEST_FIXTURES).parent_path().parent_path();
  auto r = read_versions(paths);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->node.empty());
}

}  // namespace
}  // namespace ambrin
