#include "shell/updater/releases_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <future>
#include <set>

#include "platform/child_process.hpp"
#include "platform/processes.hpp"
#include "updater_fixture.hpp"

namespace ambrin::shell::updater {
namespace {

namespace fs = std::filesystem;

class ReleasesFolderTest : public testing::UpdaterFixture {
 protected:
  fs::path releases() const { return folder_ / "releases"; }

  std::set<std::string> trees() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(releases())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // The lock as packaging/install.sh takes it: flock on the folder opened read-only.
  UniqueFd hold_lock() const {
    UniqueFd folder(::open(releases().c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_EQ(::flock(folder.get(), LOCK_EX), 0);
    return folder;
  }
};

TEST_F(ReleasesFolderTest, AnInstallWhileAnotherHoldsTheLockAnswersAnErrorAndChangesNothing) {
  fs::create_directories(releases() / "tree.Ab12Cd");  // another install's tree, half made
  auto lock = hold_lock();
  auto installed = install_update(options_, release(), program_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(),
            "another install of the program is under way; try again once it has finished");
  EXPECT_EQ(fs::read_symlink(folder_ / "current"), "releases/tree.old");
  EXPECT_EQ(trees(), (std::set<std::string>{"tree.old", "tree.Ab12Cd"}));

  lock.reset();
  auto after = install_update(options_, release(), program_);
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(trees().count("tree.Ab12Cd"), 0u);
}

TEST_F(ReleasesFolderTest, InstallsStartedTogetherLeaveACompleteTreeInUse) {
  std::vector<std::future<Result<fs::path>>> installs;
  for (int i = 0; i < 4; ++i) {
    installs.push_back(std::async(std::launch::async,
                                  [&] { return install_update(options_, release(), program_); }));
  }
  int succeeded = 0;
  for (auto& install : installs) {
    auto result = install.get();
    if (result.ok()) {
      ++succeeded;
    } else {
      EXPECT_EQ(result.error(),
                "another install of the program is under way; try again once it has finished");
    }
  }
  EXPECT_GE(succeeded, 1);
  const fs::path tree = current_tree();
  EXPECT_EQ(read_file(tree / "ambrin"), program_script("0.6.0"));
  EXPECT_EQ(read_file(tree / "resources" / "versions.json"), R"({"gateway": "0.2.0"})");
  EXPECT_EQ(read_file(tree / "resources" / "node" / "bin" / "npm"), "npm");
  EXPECT_EQ(read_file(executable_), "old program");
  for (const auto& name : trees()) {
    EXPECT_TRUE(fs::exists(releases() / name / "ambrin")) << name << " is not a whole tree";
  }
}

TEST_F(ReleasesFolderTest, TreesThatRunningProcessesExecuteFromAreKept) {
  const fs::path busy = releases() / "tree.busy";
  fs::create_directories(busy / "resources" / "node" / "bin");
  const fs::path sleeper = busy / "resources" / "node" / "bin" / "sleep";
  fs::copy_file("/bin/sleep", sleeper);
  fs::permissions(sleeper, fs::perms(0755));
  fs::create_directories(releases() / "tree.stale");
  auto child = platform::spawn_child({sleeper.string(), {"600"}, {}, false, {}});
  ASSERT_TRUE(child.ok()) << child.error();
  const auto pid = static_cast<std::uint32_t>(child->pid);
  const fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (std::error_code ec; fs::read_symlink(exe, ec) != fs::canonical(sleeper);) {
    if (std::chrono::steady_clock::now() > deadline) {
      platform::kill_own_child(pid);
      FAIL() << "the process never ran " << sleeper;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  EXPECT_EQ(running_trees(releases()), std::vector<std::string>{"tree.busy"});
  ASSERT_TRUE(install_update(options_, release(), program_).ok());
  ASSERT_TRUE(install_update(options_, release(), program_).ok());
  EXPECT_TRUE(fs::exists(sleeper));
  EXPECT_EQ(trees().count("tree.stale"), 0u);
  EXPECT_EQ(trees().size(), 4u) << "old (running), busy, the previous and the new tree";

  platform::kill_own_child(pid);
  while (child->events.next()) {
  }
  ASSERT_TRUE(install_update(options_, release(), program_).ok());
  EXPECT_FALSE(fs::exists(busy));
}

TEST_F(ReleasesFolderTest, ACheckRemovesWhatAKilledInstallLeftUnlessAnInstallRuns) {
  fs::create_directories(releases() / "tree.Xy34Zw" / "resources");
  std::ofstream(releases() / "tree.Xy34Zw" / "resources" / "part") << "partial";
  const fs::path other = releases() / "tree.other";
  fs::create_directories(other);
  fs::remove(folder_ / "current");
  fs::create_symlink("releases/tree.other", folder_ / "current");
  {
    auto lock = hold_lock();
    auto update = check_for_update(options_);
    ASSERT_TRUE(update.ok()) << update.error();
    EXPECT_EQ(trees(), (std::set<std::string>{"tree.old", "tree.other", "tree.Xy34Zw"}));
  }
  auto update = check_for_update(options_);
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_EQ(trees(), (std::set<std::string>{"tree.old", "tree.other"}))
      << "the tree in use and the running one stay";
}

}  // namespace
}  // namespace ambrin::shell::updater
