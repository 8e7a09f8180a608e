/*
 * Checks when FileDerivedCache may answer from memory and when it has to call the derivation
 * again. The tests count the derivation's calls, since a stale value and a fresh one can look
 * alike. The cache gets its clock from the test, so a file can count as settled or as just changed
 * without any waiting.
 */
#include "platform/file_cache.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/scratch_dir.hpp"

namespace ambrin {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// A cache whose clock lies an hour ahead, so every file counts as settled, with a derivation
// that answers the file's content and counts its calls.
struct Settled {
  // Declared before `file`, which is built from it: members are initialised in the order they are
  // declared.
  testing::ScratchDir temp;
  fs::path file = temp / "package.json";
  FileDerivedCache cache{[] { return system_clock::now() + std::chrono::hours(1); }};
  int derived = 0;

  // Counts before it looks at the file, so a derivation that fails is counted too.
  Result<std::string> get() {
    return cache.get(file.string(), [this]() -> Result<std::string> {
      ++derived;
      if (!fs::exists(file)) return err("gone");
      return testing::read_file(file);
    });
  }
};

TEST(FileDerivedCache, KeepsTheValueWhileTheFileIsUnchanged) {
  Settled s;
  testing::write_file(s.file, "first");
  EXPECT_EQ(*s.get(), "first");
  EXPECT_EQ(*s.get(), "first");
  EXPECT_EQ(s.derived, 1);
}

// Sets the access and modification times. The kernel sets the change time itself at this call, and
// no call can put that one back.
void set_modified(const fs::path& file, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(FileDerivedCache, DerivesAgainWhenTheFileMayHaveChanged) {
  // Each change leaves some sign of the file as it was: "other" and "again" have the 5 bytes of
  // "first", and two of the changes end with the modification time the test set at first.
  struct Case {
    const char* name;
    void (*change)(const fs::path& file);
    Result<std::string> after;
  } cases[] = {
      {"rewritten with another size and the same modification time",
       [](const fs::path& file) {
         testing::write_file(file, "second, longer");
         set_modified(file, 1000000000);
       },
       std::string("second, longer")},
      {"another file of the same size and modification time renamed into its place",
       [](const fs::path& file) {
         testing::write_file(file.string() + ".new", "other");
         set_modified(file.string() + ".new", 1000000000);
         fs::rename(file.string() + ".new", file);
       },
       std::string("other")},
      {"rewritten in place with the same size and an older modification time",
       [](const fs::path& file) {
         testing::write_file(file, "again");
         set_modified(file, 500000000);
       },
       std::string("again")},
      {"removed", [](const fs::path& file) { fs::remove(file); }, err("gone")},
  };
  for (const auto& c : cases) {
    Settled s;
    testing::write_file(s.file, "first");
    set_modified(s.file, 1000000000);
    ASSERT_EQ(*s.get(), "first") << c.name;
    c.change(s.file);
    auto after = s.get();
    // One call for "first" and one after the change; a count of 1 would mean that the old value
    // was served.
    EXPECT_EQ(s.derived, 2) << c.name;
    EXPECT_EQ(after.ok(), c.after.ok()) << c.name;
    if (after.ok() && c.after.ok()) {
      EXPECT_EQ(*after, *c.after) << c.name;
    }
  }
}

TEST(FileDerivedCache, KeepsNothingOfAFileChangedWithinTheSettleTime) {
  testing::ScratchDir temp;
  const auto file = temp / "package.json";
  testing::write_file(file, "fresh");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The change time rather than the modification time, put together from its seconds and
  // nanoseconds so that the fixed clock lies exactly one second after it.
  const auto changed = system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(status.st_ctim.tv_sec) +
      std::chrono::nanoseconds(status.st_ctim.tv_nsec)));
  // The clock stands one second after the change, within the two seconds of settling.
  FileDerivedCache cache([&] { return changed + std::chrono::seconds(1); },
                         std::chrono::seconds(2));
  int derived = 0;
  auto derive = [&]() -> Result<std::string> {
    ++derived;
    return testing::read_file(file);
  };
  EXPECT_EQ(*cache.get(file.string(), derive), "fresh");
  EXPECT_EQ(*cache.get(file.string(), derive), "fresh");
  // Both answers are "fresh", so the count alone shows that the first value was not kept.
  EXPECT_EQ(derived, 2);
}

// The clock of Settled lies an hour ahead, so the second call cannot be put down to a file still
// settling: the failure itself was not kept.
TEST(FileDerivedCache, KeepsNoFailure) {
  Settled s;
  testing::write_file(s.file, "{");
  int failures = 0;
  auto failing = [&]() -> Result<std::string> {
    ++failures;
    return err("not JSON");
  };
  EXPECT_FALSE(s.cache.get(s.file.string(), failing).ok());
  EXPECT_FALSE(s.cache.get(s.file.string(), failing).ok());
  EXPECT_EQ(failures, 2);
}

}  // namespace
}  // namespace ambrin
