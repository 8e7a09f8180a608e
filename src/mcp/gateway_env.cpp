/*
 * Assembles the environment that the gateway's installer and the gateway itself are spawned with.
 * It starts from the program's own variables, puts the runtime folders in front of PATH and then
 * adds the variables the gateway is given. Missing runtime folders or a path list that cannot be
 * joined end the build with an error, while an unknown time zone is only logged.
 */
#include "mcp/gateway_env.hpp"

#include "mcp/gateway_paths.hpp"
#include "platform/log.hpp"
#include "sidecar/sidecar.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ambrin::mcp {

Result<platform::EnvMap> child_environment(const platform::Conventions& conventions,
                                           const ChildEnvParts& parts) {
  auto log = log::get("ambrin_client_lib::mcp::gateway");
  auto env = platform::make_env_map(conventions);
  for (const auto& [name, value] : parts.own) {
    // An entry with invalid UTF-8 in name or value is left out. `emplace` does not overwrite, so
    // the first of two entries with the same name stays.
    if (utf8::is_valid(name) && utf8::is_valid(value)) env.emplace(name, value);
  }
  log->info("Vars: {}", env.size());

  auto runtime_dirs = parts.runtime_dirs();
  if (!runtime_dirs) return runtime_dirs.error_value();
  auto additional = conventions.join_path_list(*runtime_dirs);
  if (!additional) return additional.error_value();
  // The runtime folders come first so that their programs are found before others of the same
  // name. With /n and /u and an old PATH of /bin, a colon-separated list becomes /n:/u:/bin;
  // without an old PATH it holds the two folders alone.
  std::vector<std::string> path_entries = *runtime_dirs;
  if (auto old = env.find("PATH"); old != env.end()) {
    for (auto& entry : conventions.split_path_list(old->second)) {
      path_entries.push_back(std::move(entry));
    }
  }
  auto path = conventions.join_path_list(path_entries);
  if (!path) return path.error_value();
  platform::set_env(env, "GATEWAY_ADDITIONAL_PATH", *additional);
  platform::set_env(env, "PATH", *path);
  log->info("New path: {}", debug_optional(debug_quoted(*path)));

  if (parts.time_zone) {
    log->info("Time zone: {}", *parts.time_zone);
    platform::set_env(env, "TIME_ZONE", *parts.time_zone);
  } else {
    // TIME_ZONE is not touched here, so a value from the program's own environment stays.
    log->info("Failed to get timezone: {}", parts.time_zone.error());
  }
  platform::set_env(env, "PID_PATH", parts.pid_path);
  return env;
}

Result<platform::EnvMap> gateway_env(const McpContext& context) {
  // The reference to `context` is enough because `child_environment` calls this before it returns
  // and does not keep it.
  auto runtime_dirs = [&context]() -> Result<std::vector<std::string>> {
    auto dirs = sidecar::sidecar_runtime_dirs(context.paths);
    if (!dirs) return dirs.error_value();
    std::vector<std::string> texts;
    for (const auto& dir : *dirs) texts.push_back(utf8_lossy(dir.string()));
    return texts;
  };
  // The time zone is asked for while the parts are put together, so before the first log line; the
  // runtime folders are found later, through the lambda.
  return child_environment(platform::host_conventions(),
                           ChildEnvParts{context.environment, runtime_dirs, context.time_zone(),
                                         utf8_lossy(gateway_pid_path(context.paths).string())});
}

platform::EnvEntries to_entries(const platform::EnvMap& env) {
  return platform::EnvEntries(env.begin(), env.end());
}

}  // namespace ambrin::mcp
