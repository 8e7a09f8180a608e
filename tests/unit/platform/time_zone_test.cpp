/*
 * Checks time_zone_name against a scratch root: it fails when neither source exists.
 */
#include "platform/time_zone.hpp"

#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"

namespace ambrin::platform {
namespace {

TEST(TimeZone, FromTheLocaltimeLinkElseTheTimezoneFile) {
  testing::ScratchDir root;
  std::filesystem::create_directories(root / "etc");
  EXPECT_FALSE(time_zone_name(root.path()).ok());

  testing::write_file(root / "etc/timezone", "Europe/Paris\n");
  EXPECT_EQ(*time_zone_name(root.path()), "Europe/Paris");

  // The timezone file still says Europe/Paris, so this answer shows that the link wins. Its target
  // does not exist; the name comes from the link's text.
  std::filesystem::create_symlink("../usr/share/zoneinfo/America/New_York", root / "etc/localtime");
  EXPECT_EQ(*time_zone_name(root.path()), "America/New_York");

  std::filesystem::remove(root / "etc/localtime");
  // The "posix/" directory is not part of the name.
  std::filesystem::create_symlink("/usr/share/zoneinfo/posix/Asia/Tokyo", root / "etc/localtime");
  EXPECT_EQ(*time_zone_name(root.path()), "Asia/Tokyo");
}

}  // namespace
}  // namespace ambrin::platform
