/*
 * Checks that whole files come back byte for byte, through a function that returns the text and
 * one that fills the caller's buffer, and that failures carry the system's reason.
 */
#include "platform/file_read.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/unique_fd.hpp"

#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

TEST(ReadWholeFile, ReadsEveryByteOfFilesLargerThanOneRead) {
  testing::ScratchDir temp;
  std::string bytes(200000, 'x');
  // A NUL at the start, a newline in the middle and another last letter expose a read that stops
  // early or treats the bytes as text.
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

TEST(ReadWholeFileInto, ReadsFromAFolderIntoAReusedBufferAndAnswersTheErrno) {
  testing::ScratchDir temp;
  std::string long_text;  // longer than one read, with an order to keep
  // A lost piece shifts the letters: without 4096 bytes, what follows is off by 14, as 4096 = 157
  // * 26 + 14.
  for (int i = 0; i < 40000; ++i) long_text += static_cast<char>('a' + i % 26);
  testing::write_file(temp.path() / "long", long_text);
  testing::write_file(temp.path() / "short", "abc");
  const UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.valid());

  std::string buffer;
  ASSERT_EQ(read_whole_file_into(folder.get(), "long", buffer), 0);
  EXPECT_EQ(buffer, long_text);
  // The buffer still holds 40000 bytes here; they must be replaced, not added to or partly
  // overwritten.
  ASSERT_EQ(read_whole_file_into(folder.get(), "short", buffer), 0);
  EXPECT_EQ(buffer, "abc");

  EXPECT_EQ(read_whole_file_into(folder.get(), "missing", buffer), ENOENT);
  // A failed read empties the buffer, so "abc" from the call before cannot pass for the missing
  // file's content.
  EXPECT_EQ(buffer, "");
  EXPECT_EQ(read_whole_file_into(AT_FDCWD, temp.path().c_str(), buffer), EISDIR);
  EXPECT_EQ(buffer, "");
}

TEST(ReadWholeFileInto, EndingAtAShortReadGivesTheSameProcFile) {
  std::string whole, shortcut;
  ASSERT_EQ(read_whole_file_into(AT_FDCWD, "/proc/self/cmdline", whole), 0);
  ASSERT_EQ(read_whole_file_into(AT_FDCWD, "/proc/self/cmdline", shortcut, true), 0);
  // Without this, two empty reads would count as equal.
  EXPECT_FALSE(whole.empty());
  EXPECT_EQ(shortcut, whole);
}

}  // namespace
}  // namespace ambrin
