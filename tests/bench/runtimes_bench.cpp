#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "mcp/gateway_destroy.hpp"
#include "mcp/gateway_install.hpp"
#include "mcp/gateway_paths.hpp"
#include "mcp/process/managed.hpp"
#include "platform/log.hpp"
#include "platform/process_reader.hpp"
#include "platform/processes.hpp"
#include "support/runtime_home.hpp"

namespace ambrin {
namespace {

// Its lines go to standard output, where the measurements go too.
void quiet_gateway_log() {
  log::get("ambrin_client_lib::mcp::gateway")->set_level(spdlog::level::off);
}

// Unmarked sleepers that bring the machine up to `count` processes.
struct Crowd {
  std::vector<platform::Child> children;
  explicit Crowd(std::size_t count) {
    for (auto n = platform::process_snapshot().size(); n < count; ++n) {
      auto child = platform::spawn_child(
          {.program = "sleep", .args = {"600"}, .env = {}, .working_dir = {}});
      if (child) children.push_back(std::move(*child));
    }
  }
  // Gone once reaped, so that the next crowd counts no leftovers.
  ~Crowd() {
    for (auto& child : children) ::kill(child.pid, SIGKILL);
    for (auto& child : children) {
      while (child.events.next()) {
      }
    }
  }
};

// One destroy_gateway run that reaches the kills: the pid file names a
// process without the marker, so the sweep visits every process and kills none.
void DestroyGatewaySweep(benchmark::State& state) {
  Crowd crowd(500);
  quiet_gateway_log();
  testing::RuntimeHome home;
  const auto pid_path = mcp::gateway_pid_path(home.paths());
  // Processes come and go on a shared machine: the count at the start.
  state.counters["processes"] = static_cast<double>(platform::process_snapshot().size());
  for (auto _ : state) {
    state.PauseTiming();
    testing::write_file(pid_path, "1");
    state.ResumeTiming();
    mcp::destroy_gateway(home.context);
  }
}
BENCHMARK(DestroyGatewaySweep)->Unit(benchmark::kMillisecond);

// The sweep as it was: a whole snapshot with every environment copied into
// checked strings, once for the sweep and once more per tree kill. Kept as
// the reference the measurements are compared with.
namespace reference {

std::string read_proc_file(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) out.clear();
    break;
  }
  ::close(fd);
  return out;
}

std::vector<platform::ProcessInfo> process_snapshot() {
  std::vector<platform::ProcessInfo> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir.get())) {
    const auto pid = mcp::parse_pid(entry->d_name);
    if (!pid) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    const std::string stat = read_proc_file(base + "/stat");
    if (stat.empty()) continue;
    out.push_back({*pid, platform::parent_from_stat(stat),
                   platform::entries_from_environ(read_proc_file(base + "/environ"))});
  }
  return out;
}

bool is_marked(const platform::ProcessInfo& process, std::string_view marker) {
  for (const auto& entry : process.environment) {
    if (entry.find(marker) != std::string::npos) return true;
  }
  return false;
}

void kill_process_tree(std::uint32_t pid, std::string_view marker) {
  const auto snapshot = process_snapshot();
  bool found = false;
  for (const auto& process : snapshot) {
    if (process.pid == pid) found = is_marked(process, marker);
  }
  if (!found) return;
  platform::kill_process(pid);
  for (const auto& process : snapshot) {
    if (process.parent == pid) platform::kill_process(process.pid);
  }
}

std::vector<std::uint32_t> marked_processes(std::string_view marker) {
  std::vector<std::uint32_t> marked;
  for (const auto& process : process_snapshot()) {
    if (is_marked(process, marker)) marked.push_back(process.pid);
  }
  return marked;
}

void kill_managed_processes(std::string_view pid_text, std::string_view marker) {
  if (auto pid = mcp::parse_pid(pid_text)) kill_process_tree(*pid, marker);
  for (auto pid : marked_processes(marker)) kill_process_tree(pid, marker);
}

}  // namespace reference

// A mark of this run alone, so that no other program's sweep matches it and
// this one matches nothing of theirs.
std::string bench_marker() {
  return "AMBRIN_BENCH_MARK=" + std::to_string(::getpid());
}

// The sweep's search for marked processes among 1000, none of them marked.
template <bool Reference>
void SweepOf1000Unmarked(benchmark::State& state) {
  Crowd crowd(1000);
  const auto marker = bench_marker();
  state.counters["processes"] = static_cast<double>(platform::process_snapshot().size());
  for (auto _ : state) {
    auto marked = Reference ? reference::marked_processes(marker)
                            : platform::ProcessReader().with_environ(marker);
    if (!marked.empty()) state.SkipWithError("a process carries this run's mark");
    benchmark::DoNotOptimize(marked);
  }
}
BENCHMARK(SweepOf1000Unmarked<true>)
    ->Name("SweepOf1000Unmarked/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SweepOf1000Unmarked<false>)->Name("SweepOf1000Unmarked")->Unit(benchmark::kMillisecond);

constexpr int kStopServers = 300;

// A marked gateway stand-in whose 300 servers each leave one helper: 601
// marked processes. Orphans come back to this process (a subreaper) to be reaped.
struct MarkedGateway {
  platform::Child gateway;
  std::vector<std::uint32_t> processes;

  static std::optional<MarkedGateway> start(const std::string& marker) {
    const auto equals = marker.find('=');
    const std::string script = "i=0; while [ $i -lt " + std::to_string(kStopServers) +
                               " ]; do sh -c 'sleep 600 & exec sleep 600' & i=$((i+1)); done;"
                               " exec sleep 600";
    auto child =
        platform::spawn_child({.program = "sh",
                               .args = {"-c", script},
                               .env = {{marker.substr(0, equals), marker.substr(equals + 1)}},
                               .working_dir = {}});
    if (!child) return std::nullopt;
    MarkedGateway out{std::move(*child), {}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      out.processes = platform::ProcessReader().with_environ(marker);
      if (out.processes.size() == 1 + 2 * kStopServers) return out;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.end();
    return std::nullopt;
  }

  // Kills what is left and reaps every process, bounded in time.
  void end() {
    for (auto pid : processes) platform::kill_process(pid);
    while (gateway.events.next()) {
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (auto pid : processes) {
      if (pid == static_cast<std::uint32_t>(gateway.pid)) continue;
      // ECHILD until the orphan has been handed to this process.
      while (::waitpid(static_cast<pid_t>(pid), nullptr, 0) < 0 &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
};

// `stop` with 300 servers that each leave one helper: the kill by pid file
// and the sweep, as destroy_gateway runs them.
template <bool Reference>
void StopWith300Helpers(benchmark::State& state) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const auto marker = bench_marker();
  for (auto _ : state) {
    state.PauseTiming();
    auto gateway = MarkedGateway::start(marker);
    if (!gateway) {
      state.SkipWithError("the gateway stand-in did not start its servers");
      break;
    }
    const auto pid_text = std::to_string(gateway->gateway.pid);
    state.ResumeTiming();
    if (Reference) {
      reference::kill_managed_processes(pid_text, marker);
    } else {
      mcp::kill_managed_processes(pid_text, marker);
    }
    state.PauseTiming();
    gateway->end();
    state.ResumeTiming();
  }
}
BENCHMARK(StopWith300Helpers<true>)
    ->Name("StopWith300Helpers/reference")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StopWith300Helpers<false>)
    ->Name("StopWith300Helpers")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// install_gateway when the delivered version is installed already.
void InstallGatewayInstalledCheck(benchmark::State& state) {
  testing::RuntimeHome home;
  testing::write_file(mcp::gateway_entry_script(home.paths()), "");
  testing::write_file(mcp::gateway_version_path(home.paths()), "1.2.3");
  quiet_gateway_log();
  for (auto _ : state) benchmark::DoNotOptimize(mcp::install_gateway(home.context));
}
BENCHMARK(InstallGatewayInstalledCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ambrin
