// write_gateway_config for 100 and 1000 servers: 70 % installed Node.js
// catalogue servers with settings and 30 % manually added ones, with the
// delivered runtimes' lookups, written to a temporary app-data folder, with
// every log line written and flushed as the program does.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <map>
#include <memory>
#include <string>

#include "mcp/gateway_config.hpp"
#include "platform/log.hpp"
#include "support/runtime_home.hpp"

namespace ambrin::mcp {
namespace {

StoreEntries catalogue_servers(int count) {
  StoreEntries entries;
  for (int i = 0; i < count; ++i) {
    const std::string id = "server-" + std::to_string(i);
    nlohmann::json properties = {
        {"dir", {{"type", "array"}, {"name", "Folders"}, {"flag", "--dir"}, {"description", "d"}}},
        {"port",
         {{"type", "integer"},
          {"name", "Port"},
          {"flag", "--port"},
          {"description", "d"},
          {"default", 8000 + i}}},
        {"verbose",
         {{"type", "boolean"}, {"name", "Verbose"}, {"flag", "--verbose"}, {"description", "d"}}},
        {"api_key",
         {{"type", "string"}, {"name", "Key"}, {"flag", "API_KEY"}, {"description", "d"}}},
    };
    nlohmann::json record = {
        {"enabled", true},
        {"installed", true},
        {"args", {{"dir", "/home/u/a\n/home/u/b"}, {"verbose", true}, {"api_key", "sk-" + id}}},
        {"metadata",
         {{"id", id},
          {"name", "Server " + id},
          {"type", "javascript"},
          {"description", "A catalogue server used for measuring."},
          {"package", "@bench/" + id},
          {"url", "https://example.org/" + id},
          {"properties", properties},
          {"envs", {"api_key"}},
          {"required", {"api_key"}}}},
    };
    entries.emplace_back(id, std::move(record));
  }
  return entries;
}

StoreEntries manual_servers(int count) {
  StoreEntries entries;
  for (int i = 0; i < count; ++i) {
    const std::string name = "manual-" + std::to_string(i);
    nlohmann::json configure =
        i % 2 == 0 ? nlohmann::json{{"command", "npx"},
                                    {"args", {"-y", "@bench/" + name}},
                                    {"env", {{"TOKEN", "t-" + name}}}}
                   : nlohmann::json{{"url", "https://example.org/" + name + "/sse"},
                                    {"headers", {{"Authorization", "Bearer " + name}}}};
    entries.emplace_back(
        name, nlohmann::json{{"name", name}, {"enabled", true}, {"configure", configure}});
  }
  return entries;
}

// The program writes each line to standard output and its log file, flushing
// both; here a log file in the temporary folder and /dev/null stand for them,
// so that the lines do not mix with the measurements.
class ProgramLog {
 public:
  explicit ProgramLog(const std::filesystem::path& file) {
    const std::vector<spdlog::sink_ptr> sinks{
        std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string()),
        std::make_shared<spdlog::sinks::basic_file_sink_mt>("/dev/null")};
    for (const auto& sink : sinks) sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v");
    for (const char* target :
         {"ambrin_client_lib::sidecar::nodejs::windows", "ambrin_client_lib::mcp::gateway"}) {
      auto logger = log::get(target);
      saved_.emplace_back(logger, logger->sinks());
      logger->sinks() = sinks;
    }
  }
  ~ProgramLog() {
    for (auto& [logger, sinks] : saved_) logger->sinks() = sinks;
  }
  ProgramLog(const ProgramLog&) = delete;
  ProgramLog& operator=(const ProgramLog&) = delete;

 private:
  std::vector<std::pair<std::shared_ptr<spdlog::logger>, std::vector<spdlog::sink_ptr>>> saved_;
};

// An app-data folder with `count` servers' stores and installed packages.
struct Installed {
  testing::RuntimeHome home;
  std::optional<StoreEntries> servers;
  std::optional<StoreEntries> mcp;
};

// Set up once per server count and kept for the benchmark's later rounds.
const Installed& installed(int count) {
  static std::map<int, std::unique_ptr<Installed>> done;
  auto& slot = done[count];
  if (slot) return *slot;
  slot = std::make_unique<Installed>();
  // The stores' contents are copied out by the caller before the write.
  slot->servers = catalogue_servers(count * 7 / 10);
  slot->mcp = manual_servers(count - count * 7 / 10);
  for (const auto& [id, record] : *slot->servers) {
    testing::write_file(package_cache_dir(slot->home.paths()) / id / "node_modules" /
                            record["metadata"]["package"].get<std::string>() / "package.json",
                        R"({"name":"x","bin":{"x":"./dist/index.js"}})");
  }
  return *slot;
}

void WriteGatewayConfig(benchmark::State& state) {
  const auto& setup = installed(static_cast<int>(state.range(0)));
  const ProgramLog log(setup.home.paths().data_home / "ambrin.log");
  for (auto _ : state) {
    auto written = write_gateway_config(setup.home.paths(), setup.servers, setup.mcp);
    if (!written) {
      state.SkipWithError(written.error().c_str());
      break;
    }
  }
}
BENCHMARK(WriteGatewayConfig)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ambrin::mcp
