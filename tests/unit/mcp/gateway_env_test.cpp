/*
 * Checks how the environment for a gateway child process is put together and where the gateway's
 * files lie. The first tests hand child_environment fixed inputs and the conventions of one
 * platform, so the Windows rules can be tested on another system. A further test goes through
 * gateway_env, where the same inputs come from a RuntimeHome on disk, and the last compares each
 * path with its literal place. The log is compared too, because its order shows the order of the
 * steps.
 */
#include "mcp/gateway_env.hpp"

#include <gtest/gtest.h>

#include "mcp/gateway_paths.hpp"
#include "mcp/process/managed.hpp"
#include "support/log_capture.hpp"
#include "support/runtime_home.hpp"

namespace ambrin::mcp {
namespace {

using platform::linux_conventions;
using platform::windows_conventions;

std::map<std::string, std::string> plain(const platform::EnvMap& env) {
  return {env.begin(), env.end()};
}

// Wraps a fixed list as the lookup that child_environment calls for the runtime folders. The
// lambda holds its own copy, so it stays valid after the argument is gone.
std::function<Result<std::vector<std::string>>()> folders(std::vector<std::string> dirs) {
  return [dirs] { return Result<std::vector<std::string>>(dirs); };
}

// The old value splits at semicolons outside quotes into C:\old, C:\x;y, an empty entry and D:\z.
// When joined again, only the entry that contains a semicolon keeps its quotes, and the empty one
// stays as ";;". The variable's own spelling "Path" gives way to "PATH", so the child never gets
// both.
TEST(ChildEnvironment, WindowsPathVariableInAnyCaseBecomesOnePath) {
  testing::LogCapture log;
  auto env = child_environment(
      windows_conventions(),
      {.own = {{"Path", R"(C:\old;"C:\x;y";;"D:\z")"}, {"Other", "1"}},
       .runtime_dirs = folders({R"(C:\app\resources\node\node-22.24.0-win-x64)", R"(C:\app)"}),
       .time_zone = Result<std::string>("Europe/Berlin"),
       .pid_path = R"(C:\data\mcp-proxy\pid)"});
  ASSERT_TRUE(env.ok());
  const std::string runtimes = R"(C:\app\resources\node\node-22.24.0-win-x64;C:\app)";
  EXPECT_EQ(plain(*env),
            (std::map<std::string, std::string>{{"GATEWAY_ADDITIONAL_PATH", runtimes},
                                                {"Other", "1"},
                                                {"PATH", runtimes + R"(;C:\old;"C:\x;y";;D:\z)"},
                                                {"PID_PATH", R"(C:\data\mcp-proxy\pid)"},
                                                {"TIME_ZONE", "Europe/Berlin"}}));
  // The whole list is compared, so the order counts. "Vars: 2" is the number of own variables
  // before anything is added, and the path is logged as a quoted string with its backslashes and
  // quotes escaped.
  EXPECT_EQ(
      log.messages(),
      (std::vector<std::string>{
          "Vars: 2",
          R"(New path: Some("C:\\app\\resources\\node\\node-22.24.0-win-x64;C:\\app;C:\\old;\"C:\\x;y\";;D:\\z"))",
          "Time zone: Europe/Berlin"}));
}

// With no own path there is nothing to append, so PATH equals the runtime folders with no trailing
// separator. A failed time zone lookup is only logged and does not fail the call.
TEST(ChildEnvironment, WithoutPathVariableThePathIsTheRuntimeFolders) {
  testing::LogCapture log;
  auto env = child_environment(linux_conventions(),
                               {.own = {{"TIME_ZONE", "Mars/Olympus"}, {"HOME", "/h"}},
                                .runtime_dirs = folders({"/app/resources/node/bin", "/app"}),
                                .time_zone = Result<std::string>(err("no zone")),
                                .pid_path = "/data/mcp-proxy/pid"});
  ASSERT_TRUE(env.ok());
  EXPECT_EQ(env->at("PATH"), "/app/resources/node/bin:/app");
  EXPECT_EQ(env->at("GATEWAY_ADDITIONAL_PATH"), env->at("PATH"));
  // The program's own TIME_ZONE stays when the machine's cannot be found.
  EXPECT_EQ(env->at("TIME_ZONE"), "Mars/Olympus");
  EXPECT_EQ(env->at("PID_PATH"), "/data/mcp-proxy/pid");
  EXPECT_EQ(log.messages().back(), "Failed to get timezone: no zone");
}

TEST(ChildEnvironment, LinuxNamesAreCaseSensitiveAndInvalidTextIsLeftOut) {
  auto env = child_environment(
      linux_conventions(),
      {.own = {{"Path", "/not/the/path"}, {"PATH", "/usr/bin::/bin"}, {"BAD", "\xFF"}},
       .runtime_dirs = folders({"/n", "/u"}),
       .time_zone = Result<std::string>("Etc/UTC"),
       .pid_path = "/p"});
  ASSERT_TRUE(env.ok());
  // The empty entry between the two colons is kept here as well.
  EXPECT_EQ(env->at("PATH"), "/n:/u:/usr/bin::/bin");
  EXPECT_EQ(env->at("Path"), "/not/the/path");
  // The byte FF cannot occur in UTF-8. Only that variable is dropped; the call still succeeds.
  EXPECT_FALSE(env->contains("BAD"));
}

TEST(GatewayEnv, PutsTheDeliveredRuntimesFirst) {
  testing::RuntimeHome home;
  home.context.environment = {{"PATH", "/usr/bin"}, {"MANAGED_BY", "Other"}};
  testing::LogCapture log;
  auto env = gateway_env(home.context);
  ASSERT_TRUE(env.ok()) << env.error();
  // The count of the own variables comes before the line of the runtime folder lookup.
  auto lines = log.messages();
  // An assertion that ends the test, because the next lines index the first three entries.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Vars: 2");
  EXPECT_EQ(lines[1].rfind("Detect node runtime path: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("New path: ", 0), 0u) << lines[2];
  const std::string runtimes = home.node_dir().string() + ":" + (home.dir / "app").string();
  EXPECT_EQ(env->at("PATH"), runtimes + ":/usr/bin");
  EXPECT_EQ(env->at("GATEWAY_ADDITIONAL_PATH"), runtimes);
  EXPECT_EQ(env->at("TIME_ZONE"), "Etc/UTC");
  EXPECT_EQ(env->at("PID_PATH"), gateway_pid_path(home.paths()).string());
  // The mark is checked on its own: it has a fixed value, whatever MANAGED_BY the context brought
  // along.
  EXPECT_EQ(managed_process_env(), (platform::EnvEntries{{"MANAGED_BY", "Ambrin"}}));

  // Without versions.json the call returns an error rather than an environment that lacks the
  // runtimes.
  std::filesystem::remove(home.dir / "app/resources/versions.json");
  EXPECT_FALSE(gateway_env(home.context).ok());
}

TEST(GatewayPaths, LieInTheAppDataFolder) {
  testing::RuntimeHome home;
  const auto data = home.dir / "data/com.ambrin.test";
  EXPECT_EQ(gateway_config_path(home.paths()), data / "mcp-proxy/config.json");
  EXPECT_EQ(gateway_pid_path(home.paths()), data / "mcp-proxy/pid");
  EXPECT_EQ(package_cache_dir(home.paths()), data / ".cache");
  EXPECT_EQ(gateway_entry_script(home.paths()),
            data / "mcp-proxy/runtime/node_modules/@ambrin/gateway/dist/index.js");
  EXPECT_EQ(gateway_lock_path(home.paths()), data / "mcp-gateway.lock");
  // Unlike the paths above, this one is a result that must be dereferenced, and its file name
  // carries the gateway version.
  EXPECT_EQ(*gateway_package_path(home.paths()),
            home.dir / "app/resources/mcp-gateway/ambrin-gateway-1.2.3.tgz");
}

}  // namespace
}  // namespace ambrin::mcp
