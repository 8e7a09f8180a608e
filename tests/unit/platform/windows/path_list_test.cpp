/*
 * Checks how Windows PATH-like lists are split and joined, and how variable names are ordered.
 */
#include "platform/windows/naming.hpp"

#include <gtest/gtest.h>

namespace ambrin::platform::windows {
namespace {

using List = std::vector<std::string>;

TEST(WindowsPathList, SplitsOutsideQuotesAndKeepsEmptyEntries) {
  EXPECT_EQ(split_path_list(R"(C:\a;C:\b)"), (List{R"(C:\a)", R"(C:\b)"}));
  EXPECT_EQ(split_path_list(R"("C:\x;y";C:\b)"), (List{R"(C:\x;y)", R"(C:\b)"}));
  // The last semicolon opens one more, empty entry, which makes five.
  EXPECT_EQ(split_path_list(R"("C:\q";a;;b;)"), (List{R"(C:\q)", "a", "", "b", ""}));
  EXPECT_EQ(split_path_list(""), (List{""}));
}

TEST(WindowsPathList, JoinsQuotingEntriesWithSemicolons) {
  EXPECT_EQ(*join_path_list({R"(C:\x;y)", "a", "", "b"}), R"("C:\x;y";a;;b)");
  // Splitting and joining again gives back what was written, less needless quotes.
  EXPECT_EQ(*join_path_list(split_path_list(R"("C:\q";"C:\x;y";;z)")), R"(C:\q;"C:\x;y";;z)");
  // Quotes only enclose entries and cannot be part of one, so joining fails instead of writing a
  // list that splits differently.
  EXPECT_EQ(join_path_list({"a\"b"}).error(), "path segment contains `\"`");
}

TEST(WindowsEnvNames, CompareWithoutRegardToCase) {
  EXPECT_EQ(compare_env_names("Path", "PATH"), 0);
  // A name that is the beginning of another sorts before it.
  EXPECT_LT(compare_env_names("path", "PATHEXT"), 0);
  EXPECT_GT(compare_env_names("b", "A"), 0);
}

}  // namespace
}  // namespace ambrin::platform::windows
