/*
 * Hands out named spdlog loggers that all write through one fan-out sink, which shortens long
 * messages before passing them on. `get` makes a logger at the first request for its name and
 * finds it in spdlog's registry afterwards. Sinks are added to and removed from the shared one, so
 * no logger has to be touched.
 */
#include "platform/log.hpp"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <mutex>

#include "platform/log_line.hpp"

namespace ambrin::log {
namespace {

constexpr const char* pattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v";

// Hands every record to all its sinks, with a message that is too long cut short.
class ClippingSinks : public spdlog::sinks::dist_sink_mt {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    auto clipped = clip_message(std::string_view(msg.payload.data(), msg.payload.size()));
    if (!clipped) return spdlog::sinks::dist_sink_mt::sink_it_(msg);
    // The copied record only views its text, so `clipped` must live until the sinks have returned.
    spdlog::details::log_msg shorter = msg;
    shorter.payload = *clipped;
    spdlog::sinks::dist_sink_mt::sink_it_(shorter);
  }
};

// One fan-out sink shared by all loggers, so sinks added later reach every logger.
std::shared_ptr<ClippingSinks> shared_sinks() {
  static auto sinks = [] {
    auto dist = std::make_shared<ClippingSinks>();
    dist->add_sink(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    // Reaches only the sinks attached by now; one added later needs a pattern of its own.
    dist->set_pattern(pattern);
    return dist;
  }();
  return sinks;
}

}  // namespace

std::shared_ptr<spdlog::logger> get(const std::string& target) {
  static std::mutex mutex;
  // Held over lookup and registration together: two threads asking for a new name would otherwise
  // both register it, and spdlog throws on the second.
  std::lock_guard lock(mutex);
  if (auto existing = spdlog::get(target)) return existing;
  auto logger = std::make_shared<spdlog::logger>(target, shared_sinks());
  // A new spdlog logger starts at info and would drop debug and trace records.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  spdlog::register_logger(logger);
  return logger;
}

spdlog::sink_ptr log_file_sink(const std::filesystem::path& log_dir, const std::string& file_name,
                               const LogFileLimits& limits) {
  auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
      (log_dir / file_name).string(), limits.max_bytes, limits.old_files);
  file->set_pattern(pattern);
  return file;
}

void open_log_file(const std::filesystem::path& log_dir, const std::string& file_name) {
  shared_sinks()->add_sink(log_file_sink(log_dir, file_name));
}

void add_sink(spdlog::sink_ptr sink) {
  shared_sinks()->add_sink(std::move(sink));
}

void remove_sink(const spdlog::sink_ptr& sink) {
  shared_sinks()->remove_sink(sink);
}

}  // namespace ambrin::log
