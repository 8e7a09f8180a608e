/*
 * Checks that write_file_atomically replaces a file whole or leaves it as it was, and that no
 * temporary file stays behind. Many tests run once per way of writing, unnamed and named, and
 * count the folder's entries to find leftovers. Where a write must be interrupted, run beside
 * another or be refused a system call, a helper program does it as a child process, and the test
 * follows it through its events and /proc. The helpers that place and check bystanders make sure
 * that clearing up leftovers does not reach other programs' files.
 */
#include "platform/file_write.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>

#include <chrono>
#include <thread>

#include "platform/child_process.hpp"
#include "platform/unique_fd.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;

// Counts hidden files too, but does not go into subfolders; "." and ".." are not listed.
std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(folder))
    all.push_back(entry.path().filename().string());
  // A folder is listed in no fixed order, so the names are sorted before a test compares them.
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
    // Longer than the new content, so a file written over in place without being cut would keep a
    // tail of the old text.
    testing::write_file(path, "an earlier and much longer content");
    fs::permissions(path, fs::perms::all);

    // The length is given because the eleventh of the 12 bytes is a NUL, at which a plain C string
    // would end after 10.
    const std::string bytes("{\n  \"a\": 1\0}", 12);
    auto written = write_file_atomically(path, bytes, {.unnamed_temporary = unnamed});
    ASSERT_TRUE(written.ok()) << written.error();

    EXPECT_EQ(testing::read_file(path), bytes);
    // The old file had mode 0777, so 0600 shows that without a `mode` option the replaced file's
    // permissions are not taken over.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries(temp.path()), 1u);
  }
}

TEST(WriteFileAtomically, TakesTheModeItIsGiven) {
  testing::ScratchDir temp;
  auto path = temp.path() / "shared.json";
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  // Mode 0640 differs from the 0600 a write gives by default, so the option must have been used.
  ASSERT_TRUE(write_file_atomically(path, "x", {.mode = mode}).ok());
  EXPECT_EQ(fs::status(path).permissions(), mode);
}

TEST(WriteFileAtomically, FailsWithoutTouchingAnythingWhenTheFolderIsMissing) {
  testing::ScratchDir temp;
  auto written = write_file_atomically(temp.path() / "gone" / "servers.json", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("servers.json"), std::string::npos);
  // The missing folder must not be created either.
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
    // The one entry is the folder config.json itself.
    EXPECT_EQ(entries(temp.path()), 1u);
  }
}

// Hidden files beside a client's configuration that other programs made: a user's backups, and
// rsync's temporary file (".NAME.XXXXXX", which it does not lock) while it copies into the folder.
const std::string kClientFile = "claude_desktop_config.json";
// The first four begin with the target's name between dots, just as a temporary file does, and
// differ in what follows. The last two miss that beginning: one belongs to another target, the
// other has no leading dot.
const char* const kBystanders[] = {
    ".claude_desktop_config.json.backup",
    ".claude_desktop_config.json.2024v1",
    ".claude_desktop_config.json.Xa81Qz",
    ".claude_desktop_config.json.bak",
    ".other.json.aB3xY9",
    "claude_desktop_config.json.aB3xY9",
};

void place_bystanders(const fs::path& folder) {
  // Each file holds its own name, so one that was overwritten or swapped with another is noticed
  // as well as one removed.
  for (const char* name : kBystanders) testing::write_file(folder / name, name);
}

void expect_bystanders(const fs::path& folder) {
  for (const char* name : kBystanders) EXPECT_EQ(testing::read_file(folder / name), name) << name;
}

TEST(WriteFileAtomically, LeavesFilesThatOtherProgramsMadeBesideItAlone) {
  for (bool unnamed : unnamed_and_named) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    testing::ScratchDir temp;
    place_bystanders(temp.path());
    ASSERT_TRUE(
        write_file_atomically(temp / kClientFile, "{}", {.unnamed_temporary = unnamed}).ok());
    expect_bystanders(temp.path());
    EXPECT_EQ(entries(temp.path()), std::size(kBystanders) + 1);
  }
}

// The writer has a file open in `folder` that has no name (yet).
bool writing_unnamed(int pid, const fs::path& folder) {
  // Linux shows an open file without a name as a link such as "FOLDER/#123 (deleted)". If the
  // process has ended, its fd folder cannot be listed and the answer is false. A descriptor closed
  // during the walk fails its own read_symlink only, as the increment sets `ec` anew.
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
  // Four bystanders begin this way too, so they are ruled out by name; otherwise the answer would
  // be true before any writer had started.
  return std::any_of(all.begin(), all.end(), [&](const std::string& n) {
    return n.starts_with("." + target_name + ".") &&
           std::find(std::begin(kBystanders), std::end(kBystanders), n) == std::end(kBystanders);
  });
}

template <typename Check>
bool wait_for(Check check) {
  // The limit makes a check that never comes true fail the test instead of hanging it. The steady
  // clock does not jump when the system time is set.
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
    const std::string& name = kClientFile;
    const auto target = temp.path() / name;
    place_bystanders(temp.path());
    // 8 MiB, so that a round of writing lasts long enough for the polling below to catch it.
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
    // Reads the events to their end before the folder is looked at.
    while (writer->events.next()) {
    }
    // Asserted only after the kill, because a failed ASSERT leaves the test at once and would
    // leave the writer running.
    ASSERT_TRUE(mid_write);

    const std::string content = testing::read_file(target);
    EXPECT_EQ(content.size(), size);
    // A round's content is one character repeated, so a second character would mean a mix of two
    // rounds.
    EXPECT_EQ(content.find_first_not_of(content.front()), std::string::npos);

    ASSERT_TRUE(write_file_atomically(target, "{}").ok());
    // Only the killed writer's temporary file is gone.
    expect_bystanders(temp.path());
    // The six bystanders and the target make 7; a named temporary file left by the killed writer
    // would make 8.
    EXPECT_EQ(entries(temp.path()), std::size(kBystanders) + 1);
    EXPECT_EQ(testing::read_file(target), "{}");
  }
}

// Another write at work holds its temporary file: a write beside it must not take it for one
// left by a killed writer, or the other write's rename fails.
TEST(WriteFileAtomically, WritesAtOnceLeaveEachOthersTemporaryFilesAlone) {
  for (bool unnamed : unnamed_and_named) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    testing::ScratchDir temp;
    const auto target = temp / kClientFile;
    // This writer always uses named files, which others can see in the folder; `unnamed` changes
    // only the writes of the test itself.
    auto writer = platform::spawn_child({.program = AMBRIN_TEST_FILE_WRITER,
                                         .args = {target.string(), "65536", "named"},
                                         .env = {},
                                         .clear_env = false,
                                         .working_dir = {}});
    ASSERT_TRUE(writer.ok()) << writer.error();
    // Makes sure the writer is at work before the test's own writes begin.
    ASSERT_TRUE(wait_for([&] { return has_temporary(temp.path(), kClientFile); }));
    // Many writes in a row, so that some meet the other writer's temporary file. The target's
    // content is not checked, as both sides keep replacing it.
    for (int i = 0; i < 300; ++i) {
      auto written = write_file_atomically(target, "{}", {.unnamed_temporary = unnamed});
      ASSERT_TRUE(written.ok()) << written.error();
    }
    ::kill(writer->pid, SIGKILL);
    std::optional<platform::ChildEvent> last;
    while (auto event = writer->events.next()) last = event;
    // Ended by the kill, not by a failed write of its own.
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->kind, platform::ChildEvent::Kind::Terminated) << last->text;
    // A writer that had ended by itself would have an exit code; one ended by a signal has none.
    EXPECT_EQ(last->exit_code, std::nullopt) << last->text;
  }
}

// Run as root on a user's file, as `sudo` does: the file stays the user's.
TEST(WriteFileAtomically, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another account";
  // The two ids differ from each other and from root's 0, so a swapped pair or a file left to root
  // would be noticed.
  const uid_t user = 1000;
  const gid_t group = 1001;
  for (bool unnamed : unnamed_and_named) {
    for (bool own_mode : {true, false}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") +
                   (own_mode ? ", mode kept" : ", mode given"));
      testing::ScratchDir temp;
      const auto real = temp / "home/.config/Claude" / kClientFile;
      testing::write_file(real, "{}");
      fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
      ASSERT_EQ(::chown(real.c_str(), user, group), 0);
      // The link lies in another folder than the file, so the write has to work in the folder of
      // the link's target.
      const auto link = temp / "link.json";
      fs::create_symlink(real, link);

      AtomicWriteOptions options{.follow_symlinks = true, .unnamed_temporary = unnamed};
      // With no mode given, the write takes the replaced file's own, here 0600. Otherwise the
      // default applies, which is 0600 as well, so the check below holds for both.
      if (own_mode) options.mode = std::nullopt;
      auto written = write_file_atomically(link, "{\"mcpServers\": {}}", options);
      ASSERT_TRUE(written.ok()) << written.error();

      // A rename onto the link's own path would have put a plain file there and left the real one
      // unchanged.
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(testing::read_file(real), "{\"mcpServers\": {}}");
      struct stat after {};
      ASSERT_EQ(::stat(real.c_str(), &after), 0);
      EXPECT_EQ(after.st_uid, user);
      EXPECT_EQ(after.st_gid, group);
      // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
      EXPECT_EQ(after.st_mode & 07777, 0600u);
    }
  }
}

// Where the system refuses a file without a name, or its link into the folder, the write takes
// a named temporary file instead.
TEST(WriteFileAtomically, FallsBackToANamedTemporaryFileWhereTheUnnamedOneIsRefused) {
  // The system call to refuse and the errno to refuse it with. Both go to the helper program as
  // text, so EPERM at "open" arrives as "open" and "1".
  struct Case {
    const char* step;
    int error;
  } cases[] = {
      {"open", EOPNOTSUPP}, {"open", ENOENT}, {"open", EACCES},
      {"open", EPERM},      {"open", ENOSYS}, {"link", ENOENT},  // no /proc
      {"link", EPERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " refused with " + std::strerror(c.error));
    testing::ScratchDir temp;
    const auto target = temp / kClientFile;
    testing::write_file(target, "old");
    auto writer =
        platform::spawn_child({.program = AMBRIN_TEST_REFUSED_WRITE,
                               .args = {target.string(), "new", c.step, std::to_string(c.error)},
                               .env = {},
                               .clear_env = false,
                               .working_dir = {}});
    ASSERT_TRUE(writer.ok()) << writer.error();
    std::string output;
    std::optional<int> code;
    while (auto event = writer->events.next()) {
      output += event->text;
      // Stays empty when the helper is killed by a signal, and then the comparison with 0 fails
      // too.
      if (event->kind == platform::ChildEvent::Kind::Terminated) code = event->exit_code;
    }
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(testing::read_file(target), "new");
    // Compares names rather than a count, so a leftover temporary file would be shown by name.
    EXPECT_EQ(names(temp.path()), std::vector<std::string>{kClientFile});
  }
}

}  // namespace
}  // namespace ambrin
