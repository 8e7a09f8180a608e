#include "platform/file_write.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>

#include <chrono>
#include <thread>

#include "platform/child_process.hpp"
#include "platform/unique_fd.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(folder))
    all.push_back(entry.path().filename().string());
  std::sort(all.begin(), all.end());
  return all;
}

// Both ways of writing: through a file named only just before the rename, and through a file
// named from the start (where the file system has no unnamed files).
constexpr bool unnamed_and_named[] = {true, false};

TEST(WriteFileAtomically, ReplacesTheFileWholeForTheUserAlone) {
  for (bool unnamed : unnamed_and_named) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    testing::ScratchDir temp;
    auto path = temp.path() / "config.json";
    testing::write_file(path, "an earlier and much longer content");
    fs::permissions(path, fs::perms::all);

    const std::string bytes("{\n  \"a\": 1\0}", 12);
    auto written = write_file_atomically(path, bytes, {.unnamed_temporary = unnamed});
    ASSERT_TRUE(written.ok()) << written.error();

    EXPECT_EQ(testing::read_file(path), bytes);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries(temp.path()), 1u);
  }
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
  for (bool unnamed : unnamed_and_named) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    testing::ScratchDir temp;
    // A non-empty folder at the path cannot be replaced by a file.
    auto path = temp.path() / "config.json";
    testing::write_file(path / "inside", "old");
    auto written = write_file_atomically(path, "new", {.unnamed_temporary = unnamed});
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(testing::read_file(path / "inside"), "old");
    EXPECT_EQ(entries(temp.path()), 1u);
  }
}

TEST(WriteFileAtomically, RemovesATemporaryFileBesideItOnlyWhenItsWriterIsGone) {
  testing::ScratchDir temp;
  struct Case {
    std::string name;
    bool stays;
  } cases[] = {
      {".mcp.json.aB3xY9", false},  // left by a killed write
      {".mcp.json.Held01", true},   // its writer holds it: still at work
      {".mcp.json.bak", true},      {".mcp.json.aB3xY", true}, {".mcp.json.aB3x-9", true},
      {".other.json.aB3xY9", true}, {"mcp.json.aB3xY9", true},
  };
  for (const auto& c : cases) testing::write_file(temp.path() / c.name, "x");
  UniqueFd held(::open((temp.path() / ".mcp.json.Held01").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

  ASSERT_TRUE(write_file_atomically(temp.path() / "mcp.json", "{}").ok());

  for (const auto& c : cases) EXPECT_EQ(fs::exists(temp.path() / c.name), c.stays) << c.name;
  EXPECT_EQ(testing::read_file(temp.path() / "mcp.json"), "{}");
}

// The writer has a file open in `folder` that has no name (yet).
bool writing_unnamed(int pid, const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string link = fs::read_symlink(it->path(), ec).string();
    if (!ec && link.starts_with((folder / "#").string()) && link.ends_with(" (deleted)"))
      return true;
  }
  return false;
}

bool has_temporary(const fs::path& folder, const std::string& target_name) {
  auto all = names(folder);
  return std::any_of(all.begin(), all.end(),
                     [&](const std::string& n) { return n.starts_with("." + target_name + "."); });
}

template <typename Check>
bool wait_for(Check check) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!check()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(WriteFileAtomically, AWriterKilledMidWriteLeavesTheFileWholeAndTheNextWriteNoTemporaryFile) {
  for (bool unnamed : unnamed_and_named) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    testing::ScratchDir temp;
    const std::string name = "claude_desktop_config.json";
    const auto target = temp.path() / name;
    const std::size_t size = 8u << 20;
    auto writer = platform::spawn_child(
        {.program = AMBRIN_TEST_FILE_WRITER,
         .args = {target.string(), std::to_string(size), unnamed ? "unnamed" : "named"},
         .env = {},
         .clear_env = false,
         .working_dir = {}});
    ASSERT_TRUE(writer.ok()) << writer.error();
    // Killed once one round is done and the next one is writing.
    const bool mid_write = wait_for([&] {
      return fs::exists(target) &&
             (writing_unnamed(writer->pid, temp.path()) || has_temporary(temp.path(), name));
    });
    ::kill(writer->pid, SIGKILL);
    while (writer->events.next()) {
    }
    ASSERT_TRUE(mid_write);

    const std::string content = testing::read_file(target);
    EXPECT_EQ(content.size(), size);
    EXPECT_EQ(content.find_first_not_of(content.front()), std::string::npos);

    ASSERT_TRUE(write_file_atomically(target, "{}").ok());
    EXPECT_EQ(names(temp.path()), std::vector<std::string>{name});
    EXPECT_EQ(testing::read_file(target), "{}");
  }
}

}  // namespace
}  // namespace ambrin
