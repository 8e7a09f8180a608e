#include "platform/log.hpp"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <mutex>

namespace ambrin::log {
namespace {

// One fan-out sink shared by all loggers, so sinks added later reach every logger.
std::shared_ptr<spdlog::sinks::dist_sink_mt> shared_sinks() {
  static auto sinks = [] {
    auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
    dist->add_sink(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    dist->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v");
    return dist;
  }();
  return sinks;
}

}  // namespace

std::shared_ptr<spdlog::logger> get(const std::string& target) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (auto existing = spdlog::get(target)) return existing;
  auto logger = std::make_shared<spdlog::logger>(target, shared_sinks());
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  spdlog::register_logger(logger);
  return logger;
}

void open_log_file(const std::filesystem::path& log_dir, const std::string& file_name) {
  auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>((log_dir / file_name).string());
  file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v");
  shared_sinks()->add_sink(file);
}

void add_sink(spdlog::sink_ptr sink) {
  shared_sinks()->add_sink(std::move(sink));
}

void remove_sink(const spdlog::sink_ptr& sink) {
  shared_sinks()->remove_sink(sink);
}

}  // namespace ambrin::log
