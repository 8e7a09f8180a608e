#include "platform/file_write.hpp"

#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WriteFileAtomically, ReplacesTheFileWholeForTheUserAlone) {
  testing::ScratchDir temp;
  auto path = temp.path() / "config.json";
  testing::write_file(path, "an earlier and much longer content");
  fs::permissions(path, fs::perms::all);

  const std::string bytes("{\n  \"a\": 1\0}", 12);
  auto written = write_file_atomically(path, bytes);
  ASSERT_TRUE(written.ok()) << written.error();

  EXPECT_EQ(testing::read_file(path), bytes);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(entries(temp.path()), 1u);
}

TEST(WriteFileAtomically, TakesTheModeItIsGiven) {
  testing::ScratchDir temp;
  auto path = temp.path() / "shared.json";
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  ASSERT_TRUE(write_file_atomically(path, "x", {.mode = mode}).ok());
  EXPECT_EQ(fs::status(path).permissions(), mode);
}

TEST(WriteFileAtomically, FailsWithoutTouchingAnythingWhenTheFolderIsMissing) {
  testing::ScratchDir temp;
  auto written = write_file_atomically(temp.path() / "gone" / "servers.json", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("servers.json"), std::string::npos);
  EXPECT_EQ(entries(temp.path()), 0u);
}

TEST(WriteFileAtomically, FailedRenameKeepsTheOldContentAndLeavesNoTemporaryFile) {
  testing::ScratchDir temp;
  // A non-empty folder at the path cannot be replaced by a file.
  auto path = temp.path() / "config.json";
  testing::write_file(path / "inside", "old");
  auto written = write_file_atomically(path, "new");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(testing::read_file(path / "inside"), "old");
  EXPECT_EQ(entries(temp.path()), 1u);
}

}  // namespace
}  // namespace ambrin
