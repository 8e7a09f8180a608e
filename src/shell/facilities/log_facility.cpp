/*
 * Carries page log records into the program's log and opens the log file. The `log` operation
 * checks level, message and location before it writes, so a malformed record is answered with an
 * error and nothing is logged.
 */
#include "shell/facilities/facilities.hpp"

#include "platform/log.hpp"
#include "shell/facility_args.hpp"

namespace ambrin::shell {
namespace {

// Page levels: 1 trace, 2 debug, 3 info, 4 warn, 5 error.
Result<spdlog::level::level_enum> level_of(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    switch (value.get<int>()) {
      case 1:
        return spdlog::level::trace;
      case 2:
        return spdlog::level::debug;
      case 3:
        return spdlog::level::info;
      case 4:
        return spdlog::level::warn;
      case 5:
        return spdlog::level::err;
    }
  }
  // Reached by a number outside the range, such as 0 or 6, and by a value that is not an integer,
  // such as "info".
  return err("invalid args `level` for command `log`: expected a level from 1 to 5, got " +
             value.dump());
}

}  // namespace

void add_log_facility(FacilityRegistry& registry) {
  registry.add("plugin:log|log", [](const Invocation& invocation, Reply reply) {
    auto level_value = value_arg(invocation, "level");
    if (!level_value) return reply(level_value.error_value());
    auto level = level_of(*level_value);
    if (!level) return reply(level.error_value());
    auto message = string_arg(invocation, "message");
    if (!message) return reply(message.error_value());
    auto location = optional_string_arg(invocation, "location");
    if (!location) return reply(location.error_value());
    auto target = *location ? "webview:" + **location : std::string("webview");
    // The message goes in as an argument, not as the format, so braces in a page's text are
    // written as they are.
    log::get(target)->log(*level, "{}", *message);
    reply(nlohmann::json());
  });
}

Result<void> open_program_log(const AppPaths& paths, const std::string& product_name) {
  std::error_code ec;
  std::filesystem::create_directories(paths.log_dir(), ec);
  if (ec)
    return err("cannot create the log folder " + paths.log_dir().string() + ": " + ec.message());
  // spdlog reports a file it cannot open by throwing; callers get a Result instead.
  try {
    log::open_log_file(paths.log_dir(), product_name + ".log");
  } catch (const spdlog::spdlog_ex& e) {
    return err(e.what());
  }
  return {};
}

}  // namespace ambrin::shell
