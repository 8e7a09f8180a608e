/*
 * Checks the gateway install: when it runs, what it hands to npm, and what it leaves on disk after
 * success, failure or a block. A call first compares the version file with the wanted version,
 * then looks at the lock, then cleans the folder and runs npm, and writes the version only if npm
 * succeeds. The returned entry script path is the same in each outcome, so the tests judge by
 * files and log lines. A shell script plays npm until the last two tests, which use the real one
 * offline.
 */
#include "mcp/gateway_install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <future>

#include "mcp/gateway_paths.hpp"
#include "support/log_capture.hpp"
#include "support/runtime_home.hpp"

namespace ambrin::mcp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A missing line gives lines.size(), which is greater than any real index. A "less than" check can
// therefore pass without its right-hand line, so its presence has to be checked as well.
std::ptrdiff_t index_of(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) - lines.begin();
}

// Keeps the nanoseconds of the file time, because the lock test puts its clock a single nanosecond
// past the limit.
Clock::time_point modified(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// The gateway installed by a stand-in npm that reports what it was given.
struct InstallGateway : ::testing::Test {
  testing::RuntimeHome home;
  fs::path entry = gateway_entry_script(home.paths());
  fs::path version_file = gateway_version_path(home.paths());
  fs::path lock = gateway_lock_path(home.paths());
  fs::path tarball = home.dir / "app/resources/mcp-gateway/ambrin-gateway-1.2.3.tgz";
  fs::path ran = home.dir / "npm-ran";

  // Leaves out the version file, so a test starts with nothing installed unless it writes one.
  void SetUp() override {
    testing::write_file(tarball, "stand-in");
    stand_in_npm("echo \"stdout line\"; echo \"stderr line\" >&2; exit 0");
  }

  // `tail` runs after the stand-in has recorded its run and made the entry script.
  void stand_in_npm(const std::string& tail) {
    // The entry script is made relative to the working directory. It ends up at `entry` only if
    // npm was started in the install folder.
    testing::write_script(home.node_dir() / "npm",
                          "echo run >> " + ran.string() +
                              "\n"
                              "echo \"args=$*\"; echo \"cwd=$(pwd)\"; echo \"pid_path=$PID_PATH\"\n"
                              "echo \"managed=${MANAGED_BY-none}\"; echo \"path=$PATH\"\n"
                              "mkdir -p node_modules/@ambrin/gateway/dist\n"
                              "touch node_modules/@ambrin/gateway/dist/index.js\n" +
                              tail + "\n");
  }
};

TEST_F(InstallGateway, InstallsFromTheTarballWithTheChildEnvironment) {
  testing::LogCapture log;
  EXPECT_EQ(install_gateway(home.context), entry);
  const auto lines = log.messages();
  const auto install_dir = gateway_install_dir(home.paths());
  for (const std::string& line : std::vector<std::string>{
           std::string("installing mcp-gateway..."),
           "package: " + tarball.string(),
           "Installer: /bin/sh, args: [\"-c\", \"" + (home.node_dir() / "npm").string() +
               " --loglevel http install " + tarball.string() + "\"]",
           "Create gateway install path: \"" + install_dir.string() + "\"",
           "stdout: args=--loglevel http install " + tarball.string() + "\n",
           "stdout: cwd=" + install_dir.string() + "\n",
           "stdout: pid_path=" + gateway_pid_path(home.paths()).string() + "\n",
           std::string("stdout: managed=none\n"),
           "stderr: stderr line\n",
           "Gateway installed success.",
           "exit: Some(0)",
       }) {
    EXPECT_TRUE(contains(lines, line)) << line;
  }
  // Success is logged before the exit code. Both lines were found above, so the comparison cannot
  // pass on a missing one.
  EXPECT_LT(index_of(lines, "Gateway installed success."), index_of(lines, "exit: Some(0)"));
  const auto path_line = std::find_if(lines.begin(), lines.end(),
                                      [](auto& l) { return l.starts_with("stdout: path="); });
  ASSERT_NE(path_line, lines.end());
  EXPECT_TRUE(path_line->starts_with("stdout: path=" + home.node_dir().string() + ":" +
                                     (home.dir / "app").string() + ":"));
  // The install folder did not exist before, so there was nothing to clean.
  EXPECT_FALSE(contains(lines, "Clean gateway install path"));
  EXPECT_EQ(testing::read_file(version_file), "1.2.3");
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_TRUE(fs::exists(entry));

  // Installed now: nothing is run, whatever a lock says.
  testing::write_file(version_file, "1.2.3\n");
  // A fresh lock beside a matching version must not matter, since the version is looked at first.
  // The line break added to the version file is ignored in the comparison but shows up in the
  // logged version.
  testing::write_file(lock, "");
  testing::LogCapture again;
  EXPECT_EQ(install_gateway(home.context), entry);
  EXPECT_EQ(again.messages(),
            std::vector<std::string>{"mcp-gateway is already installed, version: 1.2.3\n"});
  // Still a single "run", so the second call started no npm.
  EXPECT_EQ(testing::read_file(ran), "run\n");
}

TEST_F(InstallGateway, AFailedInstallerWritesNoVersionAndReadingGoesOnAfterItsEnd) {
  // The background subshell outlives the script and keeps its stdout open. The install must log
  // the exit code at once, yet go on reading until "late" has come 0.2 seconds later.
  stand_in_npm("(sleep 0.2; echo late) & echo 'npm error' >&2; exit 1");
  testing::LogCapture log;
  EXPECT_EQ(install_gateway(home.context), entry);
  const auto lines = log.messages();
  EXPECT_TRUE(contains(lines, "stderr: npm error\n"));
  EXPECT_FALSE(contains(lines, "Gateway installed success."));
  EXPECT_LT(index_of(lines, "exit: Some(1)"), index_of(lines, "stdout: late\n"));
  // Being the last entry also proves that the line is there, which the comparison above does not.
  EXPECT_EQ(index_of(lines, "stdout: late\n"), static_cast<std::ptrdiff_t>(lines.size()) - 1);
  // The missing version file makes the next call install again, and the removed lock lets it do so
  // right away.
  EXPECT_FALSE(fs::exists(version_file));
  EXPECT_FALSE(fs::exists(lock));
}

// The order matters: the 1.2.2 install is deleted before the lock is looked at, and the lock then
// stops the new install. The call ends with no gateway on disk, and the lock stays because another
// install is taken to own it.
TEST_F(InstallGateway, AnOutdatedVersionIsRemovedThenTheLockDecides) {
  fs::create_directories(entry.parent_path());
  testing::write_file(entry, "old");
  testing::write_file(version_file, "1.2.2");
  testing::write_file(lock, "");
  testing::LogCapture log;
  EXPECT_EQ(install_gateway(home.context), entry);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"mcp-gateway need upgrade to version: 1.2.3"});
  EXPECT_FALSE(fs::exists(gateway_install_dir(home.paths())));
  EXPECT_TRUE(fs::exists(lock));
  EXPECT_FALSE(fs::exists(ran));
}

// Files without a version count as an unfinished install. They are wiped before npm runs, and no
// upgrade is logged as there is no old version to name.
TEST_F(InstallGateway, WithoutVersionFileTheInstallFolderIsCleanedAndInstalledAnew) {
  testing::write_file(entry, "old");
  testing::write_file(gateway_install_dir(home.paths()) / "leftover", "x");
  testing::LogCapture log;
  install_gateway(home.context);
  const auto lines = log.messages();
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                           [](auto& l) { return l.starts_with("mcp-gateway need upgrade"); }));
  EXPECT_TRUE(contains(lines, "Clean gateway install path"));
  EXPECT_FALSE(fs::exists(gateway_install_dir(home.paths()) / "leftover"));
  EXPECT_EQ(testing::read_file(version_file), "1.2.3");
}

// The limit itself still counts as fresh, and one nanosecond more does not, so the age must not be
// rounded to seconds. A lock dated after the present, as when the clock was set back, blocks too.
TEST(InstallLock, FreshUpToSixHundredSecondsOrInTheFuture) {
  const Clock::time_point t{std::chrono::seconds(1'700'000'000)};
  EXPECT_TRUE(install_lock_is_fresh(t, t + 599s));
  EXPECT_TRUE(install_lock_is_fresh(t, t + 600s));
  EXPECT_FALSE(install_lock_is_fresh(t, t + 600s + 1ns));
  EXPECT_FALSE(install_lock_is_fresh(t, t + 601s));
  EXPECT_TRUE(install_lock_is_fresh(t, t - 1s));
}

TEST_F(InstallGateway, TheLockFileBlocksByItsModificationTime) {
  struct Case {
    Clock::duration age;
    bool installs;
  } cases[] = {{599s, false}, {600s, false}, {600s + 1ns, true}, {601s, true}, {-5s, false}};
  for (const auto& c : cases) {
    // Each round needs a clean start: a version file left by the round before would end the call
    // before it reached the lock.
    fs::remove(ran);
    fs::remove(version_file);
    testing::write_file(lock, "");
    // The clock is set relative to the lock's real file time, so ages around 600 seconds are
    // tested without waiting or altering the file.
    const auto now = modified(lock) + c.age;
    home.context.now = [now] { return now; };
    install_gateway(home.context);
    EXPECT_EQ(fs::exists(ran), c.installs) << c.age.count();
    // A stale lock is taken over and gone after the install; a lock that blocks is left in place.
    EXPECT_EQ(fs::exists(lock), !c.installs) << c.age.count();
  }
}

TEST_F(InstallGateway, OfTwoCallsAtOnceOnlyOneInstalls) {
  // The pause keeps the first install open long enough for the second call to run into it. Whether
  // that call meets the lock or a finished install, it must not start npm again.
  stand_in_npm("sleep 0.3");
  auto first = std::async(std::launch::async, [&] { return install_gateway(home.context); });
  auto second = std::async(std::launch::async, [&] { return install_gateway(home.context); });
  EXPECT_EQ(first.get(), entry);
  EXPECT_EQ(second.get(), entry);
  EXPECT_EQ(testing::read_file(ran), "run\n");
  EXPECT_EQ(testing::read_file(version_file), "1.2.3");
}

TEST_F(InstallGateway, FailuresAreLoggedAndTheEntryScriptIsStillAnswered) {
  fs::remove(home.dir / "app/resources/versions.json");
  {
    testing::LogCapture log;
    EXPECT_EQ(install_gateway(home.context), entry);
    // Exactly one line: without the wanted version the call can decide nothing and stops there.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with(
        "ambrin_client_lib::mcp::gateway|error|Failed to read versions.json"));
  }
  // Puts the versions back so that the second half gets past the first failure and reaches the
  // next one.
  home.write_versions("1.2.3", "22.24.0");
  // The gateway folder is taken by a file, so the install folder cannot be made.
  testing::write_file(home.dir / "data/com.ambrin.test/mcp-proxy", "in the way");
  testing::LogCapture log;
  EXPECT_EQ(install_gateway(home.context), entry);
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) {
    return l.starts_with(
        "ambrin_client_lib::mcp::gateway|error|Failed to create gateway install path");
  }));
  EXPECT_FALSE(fs::exists(ran));
  // The lock lies beside the blocked folder, not in it, so it could have been created. It must not
  // stay behind, or it would block later installs.
  EXPECT_FALSE(fs::exists(lock));
}

// The installer inherits these: no registry is asked, the cache is the test's own.
void offline_npm(testing::RuntimeHome& home) {
  // npm reads variables that start with npm_config_ as settings, so no configuration file is
  // needed.
  home.context.environment.emplace_back("npm_config_offline", "true");
  home.context.environment.emplace_back("npm_config_audit", "false");
  home.context.environment.emplace_back("npm_config_fund", "false");
  home.context.environment.emplace_back("npm_config_update_notifier", "false");
  home.context.environment.emplace_back("npm_config_cache", (home.dir / "npm-cache").string());
}

// The delivered npm installing a real package tarball, without the network.
TEST(InstallGatewayWithNpm, InstallsALocalTarball) {
  const std::string node_version = testing::RuntimeHome::built_node_version();
  ASSERT_FALSE(node_version.empty()) << "the build assembles the Node.js runtime";
  // The version here must match the package.json and the tarball name below, since the tarball is
  // looked up by version.
  testing::RuntimeHome home("0.0.7", node_version);
  home.link_built_node();

  const auto package = home.dir / "package";
  testing::write_file(
      package / "package.json",
      R"({"name": "@ambrin/gateway", "version": "0.0.7", "bin": {"g": "dist/index.js"}})");
  testing::write_file(package / "dist/index.js", "console.log('gateway');\n");
  fs::create_directories(home.dir / "app/resources/mcp-gateway");
  const auto tarball = home.dir / "app/resources/mcp-gateway/ambrin-gateway-0.0.7.tgz";
  // With -C the archive's entries begin with "package/", the layout that npm's own tarballs have.
  ASSERT_EQ(
      std::system(
          ("tar czf " + tarball.string() + " -C " + home.dir.path().string() + " package").c_str()),
      0);
  offline_npm(home);

  testing::LogCapture log;
  const auto entry = install_gateway(home.context);
  EXPECT_TRUE(fs::exists(entry)) << ::testing::PrintToString(log.messages());
  // Comparing the content shows that the script was unpacked from this tarball.
  EXPECT_EQ(testing::read_file(entry), "console.log('gateway');\n");
  EXPECT_EQ(testing::read_file(gateway_version_path(home.paths())), "0.0.7");
}

// The gateway package the build delivers, installed by the delivered npm.
TEST(InstallGatewayWithNpm, InstallsTheDeliveredGateway) {
  const fs::path built = fs::path(AMBRIN_BUILD_DIR) / "resources";
  ASSERT_TRUE(fs::exists(built / "versions.json")) << "the build copies versions.json";
  testing::RuntimeHome home;
  // Overwrites the versions that RuntimeHome wrote, so that they fit the node and gateway package
  // linked below.
  fs::copy_file(built / "versions.json", home.dir / "app/resources/versions.json",
                fs::copy_options::overwrite_existing);
  fs::create_symlink(built / "node", home.dir / "app/resources/node");
  fs::create_symlink(built / "mcp-gateway", home.dir / "app/resources/mcp-gateway");
  offline_npm(home);

  testing::LogCapture log;
  const auto entry = install_gateway(home.context);
  EXPECT_TRUE(fs::exists(entry)) << ::testing::PrintToString(log.messages());
  EXPECT_EQ(entry.filename(), "index.js");
  testing::LogCapture again;
  install_gateway(home.context);
  // A single line means that the second call recognized the version the first had written. The
  // number is left open because it changes with the build.
  ASSERT_EQ(again.messages().size(), 1u);
  EXPECT_TRUE(again.messages()[0].starts_with("mcp-gateway is already installed, version: "));
}

}  // namespace
}  // namespace ambrin::mcp
