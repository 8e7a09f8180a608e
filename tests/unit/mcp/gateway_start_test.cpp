/*
 * Runs the gateway's start, reload, stop and close against real child processes. A start installs
 * if needed, writes the configuration, launches node and returns only when that process has ended,
 * so tests with a long-lived gateway run the start on another thread and learn from a file that
 * the child is up. Each of them must then end the child before its future is destroyed, as the
 * future of std::async waits for its thread. Most tests use shell scripts as node and npm; the
 * last one uses the real runtime.
 */
#include "mcp/gateway_start.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <future>
#include <thread>

#include "mcp/api.hpp"
#include "mcp/gateway_paths.hpp"
#include "mcp/process/managed.hpp"
#include "platform/processes.hpp"
#include "support/log_capture.hpp"
#include "support/runtime_home.hpp"
#include "support/scoped_env.hpp"

namespace ambrin::mcp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Matches whole entries. Logged child output keeps its line break, so the expected text must end
// in "\n" for such lines.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// An installed gateway package run by a stand-in node that reports what it
// was given; the configuration writer is a stand-in as well.
struct StartGateway : ::testing::Test {
  // Has to stay the first member: the paths below are initialized from it, in the order of
  // declaration.
  testing::RuntimeHome home;
  fs::path entry = gateway_entry_script(home.paths());
  fs::path config = gateway_config_path(home.paths());
  fs::path pid_path = gateway_pid_path(home.paths());
  // Raised on the thread that runs the start, so tests read it only after that start has returned.
  int configs_written = 0;
  WriteGatewayConfig write_config = [this]() -> Result<fs::path> {
    ++configs_written;
    testing::write_file(config, R"({"servers": []})");
    return config;
  };

  // An entry script and a version file that matches the home's 1.2.3 make the install step return
  // early, so no npm is needed.
  void SetUp() override {
    testing::write_file(entry, "");
    testing::write_file(gateway_version_path(home.paths()), "1.2.3");
  }

  // `tail` runs after the stand-in has written its pid and reported.
  void stand_in_node(const std::string& tail) {
    // $$ is the shell's pid, and a tail that begins with exec keeps it, so the pid file then names
    // the long-running process itself. The form ${NAME-none} prints "none" only for an unset
    // variable, which makes a leaked one visible.
    testing::write_script(home.node_dir() / "node",
                          "echo $$ > \"$PID_PATH\"\n"
                          "echo \"args=$*\"\n"
                          "echo \"managed=$MANAGED_BY inherited=${AMBRIN_TEST_INHERITED-none}\"\n"
                          "echo \"path=$PATH\" >&2\n" +
                              tail + "\n");
  }

  // Waits for a pid file that names another process than `previous`.
  std::string pid_written(const std::string& previous = "") {
    // Polls for about three seconds and gives an empty string if nothing came. Empty text is
    // passed over because the shell creates the file before it writes the pid into it.
    for (int i = 0; i < 300; ++i) {
      const auto text = testing::read_file(pid_path);
      if (!text.empty() && text != previous) return text;
      std::this_thread::sleep_for(10ms);
    }
    return "";
  }
};

TEST_F(StartGateway, RunsTheGatewayInAnEnvironmentOfItsOwnAndLogsItsOutput) {
  stand_in_node("exit 4");
  // Set in the test's own process but not in the context. The child must report "none", which
  // proves that its environment is built from the context and not inherited.
  const testing::ScopedEnv inherited("AMBRIN_TEST_INHERITED", "leaks");
  // The context's own value must lose against the mark that the start sets.
  home.context.environment.emplace_back("MANAGED_BY", "Other");
  testing::LogCapture log;
  start_gateway(home.context, write_config);
  const auto lines = log.messages();
  for (const std::string& line : std::vector<std::string>{
           "mcp-gateway is already installed, version: 1.2.3",
           "proxy_config_path: \"" + config.string() + "\"",
           "stderr: args=" + entry.string() + " " + config.string() + " --sse\n",
           "stderr: managed=" + home.context.managed_by + " inherited=none\n",
       }) {
    EXPECT_TRUE(contains(lines, line)) << line;
  }
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](auto& l) {
    return l.starts_with("stderr: path=" + home.node_dir().string() + ":");
  }));
  // The exit code is not logged.
  EXPECT_TRUE(lines.back().starts_with("stderr: "));
  EXPECT_EQ(configs_written, 1);
}

TEST_F(StartGateway, ReloadEndsTheRunningGatewayAndAnswersWhenItsOwnHasEnded) {
  stand_in_node("exec sleep 300");
  // Runs on its own thread because reload does not return while its gateway lives.
  auto first = std::async(std::launch::async, [&] { return reload(home.context, write_config); });
  const std::string first_pid = pid_written();
  ASSERT_FALSE(first_pid.empty());

  testing::LogCapture log;
  auto second = std::async(std::launch::async, [&] { return reload(home.context, write_config); });
  // The first call ends because the second one has ended its gateway; nothing else stops the
  // 300-second sleep. Both answer "started", however their gateway came to its end.
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get(), "started");
  // Waits for a pid other than the first, so the new gateway is known to run before the log is
  // read and stop is called.
  ASSERT_FALSE(pid_written(first_pid).empty());
  EXPECT_TRUE(contains(log.messages(), "Gateway pid destroyed: \"" + pid_path.string() + "\""));

  stop(home.context);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(second.get(), "started");
  EXPECT_FALSE(fs::exists(pid_path));

  // With no gateway left and no pid file, a further stop has nothing to do and must log nothing.
  testing::LogCapture quiet;
  stop(home.context);
  EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(StartGateway, CloseEndsAGatewayWithoutPidFileAndNoStartFollows) {
  // A gateway caught before it wrote its pid file.
  const fs::path started = home.dir / "started";
  // Records its pid in a file of the test's own and ignores PID_PATH, so the close cannot find it
  // through the pid file.
  testing::write_script(home.node_dir() / "node",
                        "echo $$ > \"" + started.string() + "\"\nexec sleep 300\n");
  auto first = std::async(std::launch::async, [&] { start_gateway(home.context, write_config); });
  std::string pid;
  for (int i = 0; i < 300 && pid.empty(); ++i) {
    pid = testing::read_file(started);
    if (pid.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(pid.empty());

  close_gateway(home.context);
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  // The entry under /proc goes only when the process has been reaped, so this rules out a zombie
  // too. The line break that echo added is cut off to get a valid path.
  EXPECT_FALSE(fs::exists("/proc/" + pid.substr(0, pid.find('\n'))));

  // Removing the record lets a second run show itself. The later start must stop before it writes
  // a configuration or runs node, so neither the counter nor the file may change.
  fs::remove(started);
  const int written = configs_written;
  start_gateway(home.context, write_config);
  EXPECT_EQ(configs_written, written);
  EXPECT_FALSE(fs::exists(started));
}

TEST_F(StartGateway, CloseDoesNotWaitForAnInstallThatHangsAndNoGatewayFollowsIt) {
  // No version file: the start installs, and the installer never answers.
  fs::remove(gateway_version_path(home.paths()));
  testing::write_file(home.dir / "app/resources/mcp-gateway/ambrin-gateway-1.2.3.tgz", "stand-in");
  const fs::path installer = home.dir / "installer";
  // exec keeps the recorded pid for the sleep, so the kill below hits the process that holds up
  // the install.
  testing::write_script(home.node_dir() / "npm",
                        "echo $$ > \"" + installer.string() + "\"\nexec sleep 300\n");
  stand_in_node("exec sleep 300");
  auto start = std::async(std::launch::async, [&] { start_gateway(home.context, write_config); });
  std::string installer_pid;
  for (int i = 0; i < 500 && installer_pid.empty(); ++i) {
    installer_pid = testing::read_file(installer);
    if (installer_pid.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(installer_pid.empty());

  // Run on a thread so that a close that hangs shows up as a timeout after ten seconds.
  auto close = std::async(std::launch::async, [&] { close_gateway(home.context); });
  // The result is only stored here and asserted after the kill. Asserting first would leave the
  // test with the installer still asleep, and the destructor of `start` would wait for it.
  const bool closed = close.wait_for(10s) == std::future_status::ready;
  // Let the install end, so that the start can see the close.
  ::kill(std::stoi(installer_pid), SIGKILL);
  ASSERT_TRUE(closed) << "the close waited for the install";
  ASSERT_EQ(start.wait_for(10s), std::future_status::ready);
  // Once the install has ended, the start must notice the close before its next step, so no
  // configuration is written and no node has left a pid.
  EXPECT_EQ(configs_written, 0);
  EXPECT_FALSE(fs::exists(pid_path));
}

TEST_F(StartGateway, CloseEndsItsGatewayEvenBeforeItCarriesTheMark) {
  // A gateway between fork and exec still has the program's environment: this
  // stand-in drops the mark to stand for one.
  const fs::path started = home.dir / "started";
  // `env` replaces itself with `sleep` and the shell with `env`, so the recorded pid stays the
  // same while the mark disappears.
  testing::write_script(home.node_dir() / "node", "echo $$ > \"" + started.string() +
                                                      "\"\nexec env -u MANAGED_BY sleep 300\n");
  auto start = std::async(std::launch::async, [&] { start_gateway(home.context, write_config); });
  std::string pid;
  for (int i = 0; i < 500 && pid.empty(); ++i) {
    pid = testing::read_file(started);
    if (pid.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(pid.empty());
  // The mark is gone once `env` has run `sleep`.
  const auto marker = managed_marker(home.context.managed_by);
  const auto id = static_cast<std::uint32_t>(std::stoul(pid));
  // True only if the process is found, lacks the mark and still has PID_PATH. The last condition
  // keeps an environment that came back empty from passing as one without the mark.
  auto unmarked = [&] {
    for (const auto& process : platform::process_snapshot()) {
      if (process.pid != id) continue;
      return std::none_of(
                 process.environment.begin(), process.environment.end(),
                 [&](const std::string& e) { return e.find(marker) != std::string::npos; }) &&
             std::any_of(process.environment.begin(), process.environment.end(),
                         [](const std::string& e) { return e.starts_with("PID_PATH="); });
    }
    return false;
  };
  // Closing earlier could still meet the shell or `env`, which carry the mark, and the test would
  // then prove nothing about the unmarked case.
  for (int i = 0; i < 500 && !unmarked(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(unmarked());

  close_gateway(home.context);
  const bool ended = start.wait_for(10s) == std::future_status::ready;
  // Lets the start end when the close has missed its gateway.
  if (!ended) ::kill(static_cast<pid_t>(id), SIGKILL);
  EXPECT_TRUE(ended) << "the close left its unmarked gateway running";
}

TEST_F(StartGateway, NoGatewayWithoutAConfiguration) {
  stand_in_node("exit 0");
  testing::LogCapture log;
  start_gateway(home.context, [] { return Result<fs::path>(err("disk full")); });
  // lines() gives target, level and message joined by "|", while messages() gives the message
  // alone. The level is part of what is checked here.
  EXPECT_TRUE(contains(log.lines(),
                       "ambrin_client_lib::mcp::gateway|error|Failed to write the "
                       "gateway configuration: disk full"));
  EXPECT_FALSE(fs::exists(pid_path));
}

TEST_F(StartGateway, AGatewayThatCannotStartIsLogged) {
  testing::LogCapture log;
  start_gateway(home.context, write_config);
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) {
    return l.starts_with("ambrin_client_lib::mcp::gateway|error|failed to start mcp-gateway");
  }));
}

// The delivered node running a stand-in gateway script until `stop`.
TEST(StartGatewayWithNode, StopLeavesNoMarkedProcess) {
  const std::string node_version = testing::RuntimeHome::built_node_version();
  ASSERT_FALSE(node_version.empty()) << "the build assembles the Node.js runtime";
  testing::RuntimeHome home("1.2.3", node_version);
  home.link_built_node();
  const auto entry = gateway_entry_script(home.paths());
  // The interval keeps node alive until it is stopped. slice(1) drops the node binary from the
  // arguments, which leaves the script, the configuration and --sse.
  testing::write_file(entry,
                      "console.log('serving ' + process.argv.slice(1).join(' '));\n"
                      "require('fs').writeFileSync(process.env.PID_PATH, String(process.pid));\n"
                      "setInterval(() => {}, 1000);\n");
  testing::write_file(gateway_version_path(home.paths()), "1.2.3");
  const auto config = gateway_config_path(home.paths());
  const auto pid_path = gateway_pid_path(home.paths());

  testing::LogCapture log;
  auto started = std::async(std::launch::async, [&] {
    return reload(home.context, [&]() -> Result<fs::path> {
      testing::write_file(config, "{}");
      return config;
    });
  });
  for (int i = 0; i < 500 && testing::read_file(pid_path).empty(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(testing::read_file(pid_path).empty());
  stop(home.context);
  ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(started.get(), "started");
  EXPECT_TRUE(contains(log.messages(),
                       "stderr: serving " + entry.string() + " " + config.string() + " --sse\n"));
  const auto marker = managed_marker(home.context.managed_by);
  // Searches the whole snapshot and not just the gateway's pid, so a child that inherited the mark
  // would be found as well.
  for (const auto& process : platform::process_snapshot()) {
    for (const auto& entry_text : process.environment) {
      EXPECT_EQ(entry_text.find(marker), std::string::npos) << process.pid;
    }
  }
}

}  // namespace
}  // namespace ambrin::mcp
