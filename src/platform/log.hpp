#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string>

namespace ambrin::log {

// One named logger per target, e.g. "ambrin_client_lib::mcp::gateway".
// Every logger writes to the same sinks; records of every level pass.
std::shared_ptr<spdlog::logger> get(const std::string& target);

// Adds a log file in `log_dir` to the standard-output sink every logger has.
void open_log_file(const std::filesystem::path& log_dir, const std::string& file_name);

// Adds a sink to every logger, present and future (tests capture lines this way).
void add_sink(spdlog::sink_ptr sink);
void remove_sink(const spdlog::sink_ptr& sink);

}  // namespace ambrin::log
