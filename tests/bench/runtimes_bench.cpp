#include <benchmark/benchmark.h>
#include <signal.h>

#include "mcp/gateway_destroy.hpp"
#include "mcp/gateway_install.hpp"
#include "mcp/gateway_paths.hpp"
#include "platform/log.hpp"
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
