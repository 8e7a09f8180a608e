#include "platform/file_read.hpp"

#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

TEST(ReadWholeFile, ReadsEveryByteOfFilesLargerThanOneRead) {
  testing::ScratchDir temp;
  std::string bytes(200000, 'x');
  bytes[0] = '\0';
  bytes[100000] = '\n';
  bytes.back() = 'z';
  testing::write_file(temp.path() / "big", bytes);

  auto text = read_whole_file(temp.path() / "big");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, bytes);
}

TEST(ReadWholeFile, AnswersTheSystemsReasonWhenItCannotRead) {
  testing::ScratchDir temp;
  struct Case {
    std::filesystem::path path;
    std::string error;
  } cases[] = {
      {temp.path() / "missing", "No such file or directory"},
      {temp.path(), "Is a directory"},
  };
  for (const auto& c : cases) {
    auto text = read_whole_file(c.path);
    ASSERT_FALSE(text) << c.path;
    EXPECT_EQ(text.error(), c.error) << c.path;
  }
}

}  // namespace
}  // namespace ambrin
