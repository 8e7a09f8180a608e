/*
 * Ends the gateway processes and then deletes the pid file, which comes last because its text is
 * needed for the kill. On each early return the file is left as it is and no process is ended.
 */
#include "mcp/gateway_destroy.hpp"

#include <system_error>

#include "mcp/gateway_paths.hpp"
#include "mcp/process/managed.hpp"
#include "platform/file_read.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ambrin::mcp {

void destroy_gateway(const McpContext& context) {
  const auto pid_path = gateway_pid_path(context.paths);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pid_path, ec)) return;
  const auto content = read_whole_file(pid_path);
  if (!content || !utf8::is_valid(*content)) return;
  const auto pid_text = trim_ascii_whitespace(*content);
  if (pid_text.empty()) return;

  // The text is passed on as read, without a check here that it is a number.
  kill_managed_processes(pid_text, managed_marker(context.managed_by));

  auto log = log::get("ambrin_client_lib::mcp::gateway");
  // A false result without an error code means that the file vanished in the meantime; the log
  // line tells this apart from a real failure.
  if (std::filesystem::remove(pid_path, ec)) {
    log->info("Gateway pid destroyed: {}", debug_quoted(utf8_lossy(pid_path.string())));
  } else {
    log->error("{}", ec ? ec.message() : "the pid file is gone");
  }
}

}  // namespace ambrin::mcp
