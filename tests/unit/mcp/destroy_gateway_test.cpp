#include "mcp/gateway_destroy.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string_view>
#include <thread>

#include "mcp/gateway_paths.hpp"
#include "mcp/process/managed.hpp"
#include "platform/unique_fd.hpp"
#include "support/log_capture.hpp"
#include "support/runtime_home.hpp"

namespace ambrin::mcp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ParsePid, DecimalWithOptionalPlusBelowTwoToThe32) {
  EXPECT_EQ(parse_pid("1234"), 1234u);
  EXPECT_EQ(parse_pid("+1234"), 1234u);
  EXPECT_EQ(parse_pid("4294967295"), 4294967295u);
  for (const char* bad :
       {"-1", "12a", "4294967296", "", "+", "1 2", "0x10", "99999999999999999999"}) {
    EXPECT_EQ(parse_pid(bad), std::nullopt) << bad;
  }
}

// Alive and not a zombie. Read without streams: a process that ends while its
// stat is read fails the read, which a file stream would throw for.
bool alive(int pid) {
  const UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY));
  if (!fd.valid()) return false;
  char buffer[512];
  const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
  if (got <= 0) return false;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  const auto close = text.rfind(')');
  if (close == std::string_view::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

bool gone(int pid) {
  for (int i = 0; i < 200 && alive(pid); ++i) std::this_thread::sleep_for(10ms);
  return !alive(pid);
}

int read_pid_file(const fs::path& path) {
  for (int i = 0; i < 300; ++i) {
    std::ifstream file(path);
    int pid = 0;
    if (file >> pid) return pid;
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

// A marked shell with one child that runs until it is killed.
const std::string kSleeper = "sleep 300 & wait";

// Processes this test starts, each shell with everything it starts in a process group of its
// own; whatever is still running at the end is killed, the shells' children and grandchildren
// included. Shells and adopted processes are held by pidfd: once one has ended and been reaped,
// its id may already name another program's process, which must not be killed.
struct Processes {
  std::vector<UniqueFd> groups;  // the shells, each the leader of its group
  std::vector<UniqueFd> pidfds;
  ~Processes() {
    for (const auto& leader : groups) {
      // While the leader is there, its id names its group and no other.
      if (leader.valid() && ::syscall(SYS_pidfd_send_signal, leader.get(), 0, nullptr, 0) == 0) {
        ::kill(-static_cast<pid_t>(pid_of(leader.get())), SIGKILL);
      }
    }
    for (const auto& pidfd : pidfds) {
      if (pidfd.valid()) ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0);
    }
  }
  // The process a pidfd names, from its fdinfo.
  static int pid_of(int pidfd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(pidfd));
    for (std::string line; std::getline(info, line);) {
      if (line.starts_with("Pid:")) return std::stoi(line.substr(4));
    }
    return 0;
  }
  // Answers once the shell runs, so that its environment is its own, not this program's.
  int start(platform::EnvEntries env, std::string script) {
    // setsid execs the shell in the same process: a child of this program leads no group yet.
    auto child =
        platform::spawn_child({.program = "setsid",
                               .args = {"/bin/sh", "-c", "echo started; " + std::move(script)},
                               .env = std::move(env),
                               .working_dir = {}});
    EXPECT_TRUE(child.ok());
    if (!child.ok()) return 0;
    groups.emplace_back(static_cast<int>(::syscall(SYS_pidfd_open, child->pid, 0)));
    const auto first = child->events.next();
    EXPECT_TRUE(first && first->text == "started\n");
    return adopt(child->pid);
  }
  int adopt(int pid) {
    pidfds.emplace_back(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return pid;
  }
};

// The children of a process, as the kernel lists them.
std::vector<int> children_of(int pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> children;
  for (int child = 0; list >> child;) children.push_back(child);
  return children;
}

TEST(DestroyGatewayProcesses, EndEveryProcessTheyStartedWithTheirChildren) {
  int shell = 0;
  std::vector<int> children;
  {
    Processes processes;
    // Debian's sh keeps the last command as a child of its own.
    shell = processes.start({}, "sleep 300");
    for (int i = 0; i < 300 && children.empty(); ++i) {
      children = children_of(shell);
      if (children.empty()) std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(children.size(), 1u);
  }
  EXPECT_TRUE(gone(shell));
  EXPECT_TRUE(gone(children.front()));
}

// A marked root with an unmarked direct child, whose own child is an
// unmarked grandchild; their ids land in files of `dir`.
struct Tree {
  int root, child, grandchild;
};

Tree start_tree(Processes& processes, const testing::RuntimeHome& home, const std::string& name) {
  const auto dir = home.dir / name;
  fs::create_directories(dir);
  const std::string script = "env -u MANAGED_BY sh -c 'sleep 300 & echo $! > " +
                             (dir / "grandchild").string() + "; echo $$ > " +
                             (dir / "child").string() + "; wait' & wait";
  Tree tree;
  tree.root = processes.start(managed_process_env(home.context.managed_by), script);
  tree.child = processes.adopt(read_pid_file(dir / "child"));
  tree.grandchild = processes.adopt(read_pid_file(dir / "grandchild"));
  return tree;
}

struct DestroyGateway : ::testing::Test {
  testing::RuntimeHome home;
  Processes processes;
  fs::path pid_path = gateway_pid_path(home.paths());
  void write_pid(const std::string& text) { testing::write_file(pid_path, text); }
};

TEST_F(DestroyGateway, KillsTheNamedGatewayAndEveryMarkedProcessWithTheirDirectChildren) {
  const Tree gateway = start_tree(processes, home, "gateway");
  const Tree stray = start_tree(processes, home, "stray");
  // Marked although the name and value only contain the marker text.
  const int lookalike = processes.start({{"XMANAGED_BY", home.context.managed_by + "2"}}, kSleeper);
  const int unmarked = processes.start({}, "sleep 300");
  write_pid(std::to_string(gateway.root) + "\n");

  testing::LogCapture log;
  destroy_gateway(home.context);

  for (int pid : {gateway.root, gateway.child, stray.root, stray.child, lookalike}) {
    EXPECT_TRUE(gone(pid)) << pid;
  }
  EXPECT_TRUE(alive(gateway.grandchild));
  EXPECT_TRUE(alive(stray.grandchild));
  EXPECT_TRUE(alive(unmarked));
  EXPECT_FALSE(fs::exists(pid_path));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "ambrin_client_lib::mcp::gateway|info|Gateway pid destroyed: \"" +
                             pid_path.string() + "\""});
}

TEST_F(DestroyGateway, LeavesAnUnmarkedProcessNamedByThePidFileAlone) {
  const Tree gateway = start_tree(processes, home, "gateway");
  const auto child_file = home.dir / "unrelated_child";
  const int unrelated =
      processes.start({}, "sleep 300 & echo $! > " + child_file.string() + "; wait");
  const int unrelated_child = processes.adopt(read_pid_file(child_file));
  write_pid("+" + std::to_string(unrelated));

  destroy_gateway(home.context);

  EXPECT_TRUE(alive(unrelated));
  EXPECT_TRUE(alive(unrelated_child));
  // The sweep still ends the marked tree, and the file goes.
  EXPECT_TRUE(gone(gateway.root));
  EXPECT_TRUE(gone(gateway.child));
  EXPECT_TRUE(alive(gateway.grandchild));
  EXPECT_FALSE(fs::exists(pid_path));
}

TEST_F(DestroyGateway, APidTextThatIsNoIdStillSweepsAndRemovesTheFile) {
  for (const char* text : {"-1", "12a", "4294967296"}) {
    const int marked = processes.start(managed_process_env(home.context.managed_by), kSleeper);
    write_pid(text);
    destroy_gateway(home.context);
    EXPECT_TRUE(gone(marked)) << text;
    EXPECT_FALSE(fs::exists(pid_path)) << text;
  }
}

TEST_F(DestroyGateway, DoesNothingWithoutAPidOrWithABlankOne) {
  const int marked = processes.start(managed_process_env(home.context.managed_by), "sleep 300");
  testing::LogCapture log;
  destroy_gateway(home.context);
  write_pid(" \n\t");
  destroy_gateway(home.context);
  EXPECT_TRUE(fs::exists(pid_path));
  EXPECT_TRUE(alive(marked));
  EXPECT_TRUE(log.lines().empty());
}

TEST(KillProcessTree, NeverEndsTheProgramItself) {
  // Every environment entry holds "=", so this process counts as marked.
  kill_process_tree(static_cast<std::uint32_t>(::getpid()), "=");
  SUCCEED() << "still running";
}

}  // namespace
}  // namespace ambrin::mcp
