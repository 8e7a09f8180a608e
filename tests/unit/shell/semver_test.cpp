#include "shell/updater/semver.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace ambrin::shell::updater {
namespace {

struct Order {
  const char* lower;
  const char* higher;
};

class SemVerOrder : public ::testing::TestWithParam<Order> {};

TEST_P(SemVerOrder, RanksByPrecedence) {
  auto lower = parse_semver(GetParam().lower);
  auto higher = parse_semver(GetParam().higher);
  ASSERT_TRUE(lower.ok()) << lower.error();
  ASSERT_TRUE(higher.ok()) << higher.error();
  EXPECT_LT(compare(*lower, *higher), 0);
  EXPECT_GT(compare(*higher, *lower), 0);
}

std::string case_name(const ::testing::TestParamInfo<Order>& info) {
  std::string name = std::string(info.param.lower) + "_before_" + info.param.higher;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Precedence, SemVerOrder,
                         ::testing::Values(Order{"0.5.1", "0.5.2"}, Order{"0.5.9", "0.10.0"},
                                           Order{"0.9.9", "1.0.0"}, Order{"1.0.0-rc.1", "1.0.0"},
                                           Order{"1.0.0-alpha", "1.0.0-alpha.1"},
                                           Order{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                                           Order{"1.0.0-beta.2", "1.0.0-beta.11"},
                                           Order{"1.0.0-beta.11", "1.0.0-rc.1"},
                                           Order{"0.5.1", "v0.6.0"}),
                         case_name);

TEST(SemVer, BuildMetadataAndALeadingVDoNotChangePrecedence) {
  auto plain = parse_semver("0.5.1");
  auto tagged = parse_semver("v0.5.1+build.7");
  ASSERT_TRUE(plain.ok() && tagged.ok());
  EXPECT_EQ(compare(*plain, *tagged), 0);
  EXPECT_EQ(tagged->text(), "0.5.1+build.7");
  EXPECT_EQ(parse_semver("1.2.3-rc.1")->text(), "1.2.3-rc.1");
}

TEST(SemVer, RejectsWhatIsNoSemanticVersion) {
  for (const char* text :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
        " 1.2.3", "1.2.3 ", "99999999999999999999.0.0"}) {
    auto version = parse_semver(text);
    ASSERT_FALSE(version.ok()) << text;
    EXPECT_EQ(version.error(), std::string("invalid version: \"") + text + "\"");
  }
}

}  // namespace
}  // namespace ambrin::shell::updater
