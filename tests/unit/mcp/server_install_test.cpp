/*
 * Runs install_server and uninstall_server against shell scripts that stand in for npm and uv, so
 * the outcome depends on the script and not on a network or a real package. The fixture owns the
 * home folder, writes the script where the installer is looked up and collects the progress
 * messages in sent. A test then compares the returned word, the messages, the log and the folders
 * on disk. The script has to be in place before the install that runs it, and sent has to be
 * cleared between installs whose messages are compared separately.
 */
#include "mcp/server_install.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "mcp/gateway_paths.hpp"
#include "support/log_capture.hpp"
#include "support/runtime_home.hpp"

namespace ambrin::mcp {
namespace {

namespace fs = std::filesystem;

struct InstallServer : ::testing::Test {
  testing::RuntimeHome home;
  std::vector<std::string> sent;
  // Holds the fixture's own address, so messages of all installs in one test land in the same
  // list, in order of arrival.
  ProgressSink progress = [this](const std::string& message) { sent.push_back(message); };
  fs::path folder(const std::string& id) { return package_cache_dir(home.paths()) / id; }
  void stand_in(const fs::path& program, const std::string& body) {
    testing::write_script(program, body);
  }
  std::string install(const std::string& id, const std::string& type, const std::string& package) {
    return install_server(home.context, id, type, package, progress);
  }
};

TEST_F(InstallServer, StreamsTheInstallersLinesThenItsExitCode) {
  // The script repeats its arguments and its working folder, so the messages compared below also
  // prove the command line and that npm runs inside the server's folder.
  stand_in(home.node_dir() / "npm",
           "echo \"args=$*\"; echo \"cwd=$(pwd)\"; printf 'warn\\n' >&2; exit 0");
  testing::LogCapture log;
  EXPECT_EQ(install("memory", "javascript", "@modelcontextprotocol/server-memory"), "installed");
  // A stderr line looks like any other line here; only the log marks it with a prefix. Lines keep
  // their newline, the closing exit message has none.
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "args=--loglevel http install @modelcontextprotocol/server-memory\n",
                      "cwd=" + folder("memory").string() + "\n", "warn\n", "exit: 0"}));
  const auto lines = log.messages();
  EXPECT_EQ(lines.front(), "package_path: \"" + folder("memory").string() + "\"");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "stderr: warn\n"), lines.end());
  EXPECT_EQ(lines.back(), "exit: Some(0)");
}

TEST_F(InstallServer, AFailingInstallerFailsAndAnEmptyOneSucceeds) {
  stand_in(home.node_dir() / "npm", "echo 'npm error 404'; exit 1");
  EXPECT_EQ(install("x", "javascript", "missing-package"), "failed");
  EXPECT_EQ(sent, (std::vector<std::string>{"npm error 404\n", "exit: 1"}));

  sent.clear();
  stand_in(home.node_dir() / "npm", "exit 0");
  EXPECT_EQ(install("x", "javascript", "pkg"), "installed");
  EXPECT_EQ(sent, std::vector<std::string>{"exit: 0"});

  sent.clear();
  // The command interpreter itself ends by a signal: no exit code.
  stand_in(home.node_dir() / "npm", "kill -9 $PPID");
  EXPECT_EQ(install("x", "javascript", "pkg"), "failed");
  // With no exit code the message still reads 0, so the returned word is what tells this failure
  // from a success.
  EXPECT_EQ(sent, std::vector<std::string>{"exit: 0"});
}

TEST_F(InstallServer, PythonServersInstallThroughUvIntoAVirtualEnvironment) {
  stand_in(home.dir / "app/uv", "echo \"uv $*\"");
  EXPECT_EQ(install("time", "python", "mcp-server-time"), "installed");
  // Two runs of uv, the environment before the package, yet a single exit message after both.
  EXPECT_EQ(sent, (std::vector<std::string>{"uv venv --managed-python -p 3.13 -v\n",
                                            "uv pip install -v mcp-server-time\n", "exit: 0"}));
}

TEST_F(InstallServer, AReinstallStartsFromAnEmptyFolder) {
  testing::write_file(folder("s") / "old/file", "x");
  // Lists the folder as the installer finds it. Had the old content survived, "old\n" would come
  // before the exit message.
  stand_in(home.node_dir() / "npm", "ls -A; exit 1");
  EXPECT_EQ(install("s", "javascript", "pkg"), "failed");
  EXPECT_EQ(sent, std::vector<std::string>{"exit: 1"});
  EXPECT_TRUE(fs::is_empty(folder("s")));
}

TEST_F(InstallServer, RefusesIdsAndPackagesThatCouldEscape) {
  stand_in(home.node_dir() / "npm", "touch ran");
  // The length 4 keeps the zero byte and the x behind it; without it the string would stop at ".."
  // and repeat the first case.
  for (const auto& [id, package] :
       std::vector<std::pair<std::string, std::string>>{{"..", "pkg"},
                                                        {".", "pkg"},
                                                        {"", "pkg"},
                                                        {"a\\b", "pkg"},
                                                        {"a/b", "pkg"},
                                                        {"c:", "pkg"},
                                                        {std::string("..\0x", 4), "pkg"},
                                                        {"ok", "a b"},
                                                        {"ok", "a&b"},
                                                        {"ok", "a\"b"},
                                                        {"ok", "$(x)"},
                                                        {"ok", ""}}) {
    EXPECT_EQ(install(id, "javascript", package), "failed") << id << " " << package;
  }
  // Even a silent installer reports its exit code, so an empty list means that none was started.
  // The missing cache folder shows that the refusal comes before any folder is made.
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(fs::exists(package_cache_dir(home.paths())));
  EXPECT_TRUE(is_safe_package_name("@scope/name.js_x-1~2"));
  // Id and package are both acceptable here, so the unknown type alone causes the refusal.
  EXPECT_EQ(install("ok", "ruby", "pkg"), "failed");
  EXPECT_TRUE(sent.empty());
}

TEST_F(InstallServer, UninstallRemovesTheFolderAndAlwaysAnswersUninstalled) {
  testing::write_file(folder("s") / "node_modules/x", "x");
  // Has to outlive the calls with ".." below, which would lead above the cache folder if the id
  // were simply joined to the path.
  testing::write_file(home.dir / "data/com.ambrin.test/keep", "x");
  testing::LogCapture log;
  EXPECT_EQ(uninstall_server(home.context, "s"), "uninstalled");
  EXPECT_FALSE(fs::exists(folder("s")));
  EXPECT_EQ(uninstall_server(home.context, "never"), "uninstalled");
  // The path is logged even for a server that was never installed.
  EXPECT_EQ(log.messages().back(), "package_path: \"" + folder("never").string() + "\"");
  EXPECT_EQ(uninstall_server(home.context, ".."), "uninstalled");
  EXPECT_EQ(uninstall_server(home.context, std::string("..\0x", 4)), "uninstalled");
  EXPECT_TRUE(fs::exists(home.dir / "data/com.ambrin.test/keep"));
}

}  // namespace
}  // namespace ambrin::mcp
