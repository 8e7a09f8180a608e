#pragma once

#include <spdlog/spdlog.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace ambrin::log {

// One named logger per target, e.g. "ambrin_client_lib::mcp::gateway".
// Every logger writes to the same sinks; records of every level pass, and a message longer than
// `max_message_bytes` (platform/log_line.hpp) is cut short.
std::shared_ptr<spdlog::logger> get(const std::string& target);

// A log file grows to `max_bytes`; then it becomes "<name>.1.<ext>", the older ones move up by
// one, and the oldest beyond `old_files` is deleted.
struct LogFileLimits {
  std::size_t max_bytes = 10 * 1024 * 1024;
  std::size_t old_files = 3;
};

// A sink that writes the log lines to `file_name` in `log_dir`, within `limits`.
spdlog::sink_ptr log_file_sink(const std::filesystem::path& log_dir, const std::string& file_name,
                               const LogFileLimits& limits = {});

// Adds a log file in `log_dir` to the standard-output sink every logger has.
void open_log_file(const std::filesystem::path& log_dir, const std::string& file_name);

// Adds a sink to every logger, present and future (tests capture lines this way).
void add_sink(spdlog::sink_ptr sink);
void remove_sink(const spdlog::sink_ptr& sink);

}  // namespace ambrin::log
