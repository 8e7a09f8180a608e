/*
 * Builds the gateway's configuration document from two stores and puts it on disk. The runtimes
 * are looked up first; then each enabled catalogue record goes through its type's launch command
 * and its settings into a stdio entry, appended after the manual ones. A bad record is logged and
 * skipped, while a failure to find the runtimes or to write the file ends the call with an error.
 * Apart from the logger no state is kept between calls, so a write depends on the store contents
 * it is given.
 */
#include "mcp/gateway_config.hpp"

#include "mcp/external.hpp"
#include "mcp/server_install.hpp"
#include "platform/conventions.hpp"
#include "platform/file_write.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"

namespace ambrin::mcp {
namespace {

// Looked up at the first use and then kept; the language initialises a local static once, even
// with several threads.
const std::shared_ptr<spdlog::logger>& logger() {
  static const auto logger = log::get("ambrin_client_lib::mcp::gateway");
  return logger;
}

// Cuts at every line feed, keeping empty pieces ("a\n" gives "a" and "").
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // The rest after the last line feed is pushed even when empty, so "" gives one empty piece and
  // never an empty list.
  pieces.push_back(text.substr(start));
  return pieces;
}

Result<ProxyStdioServer> catalogue_entry(const McpServer& server, const GatewayRuntimes& runtimes,
                                         const std::filesystem::path& package_cache) {
  const auto& meta = server.metadata;
  // The id becomes a folder under the package cache. One such as "../x" would lead out of it, so
  // it is refused before the path is joined.
  if (!is_single_folder_name(meta.id)) {
    return err("catalogue id \"" + meta.id + "\" cannot name a package folder");
  }
  auto launch = runtimes.launch(meta.type, package_cache / meta.id, meta.package);
  // The result has two layers: an empty optional means that no runtime serves the type, an error
  // inside it that the runtime gave no launch command.
  if (!launch) return err("no runtime serves the type \"" + meta.type + "\"");
  if (!*launch) return err(launch->error());
  auto settings = setting_outputs(server);
  auto args = std::move((*launch)->args);
  // Settings follow the launch command's own arguments, so they cannot come between the program
  // and what it needs to start the package.
  args.insert(args.end(), settings.args.begin(), settings.args.end());
  return ProxyStdioServer{meta.id, std::move((*launch)->program), meta.package, std::move(args),
                          std::move(settings.env)};
}

}  // namespace

Result<GatewayRuntimes> host_gateway_runtimes(const AppPaths& paths) {
  // Read once for the whole write rather than once per server.
  auto read = read_versions(paths);
  if (!read) return read.error_value();
  const std::optional<Versions> versions = std::move(*read);
  auto dirs = sidecar::sidecar_runtime_dirs(paths, versions);
  if (!dirs) return dirs.error_value();
  std::vector<std::string> dir_texts;
  for (const auto& dir : *dirs) dir_texts.push_back(utf8_lossy(dir.string()));
  auto additional_path = platform::host_conventions().join_path_list(dir_texts);
  if (!additional_path) return additional_path.error_value();
  auto commands = sidecar::sidecar_commands(paths, versions);
  if (!commands) return commands.error_value();
  std::map<std::string, std::string> programs;
  for (const auto& [name, program] : *commands) programs[name] = utf8_lossy(program.string());
  // The lambda holds its own copies of `paths` and `versions`, so the result may outlive this
  // call, and later launches use the same versions as the commands above.
  return GatewayRuntimes{
      std::move(*additional_path), std::move(programs),
      [paths, versions](
          const std::string& type, const std::filesystem::path& package_dir,
          const std::string& package) -> std::optional<Result<sidecar::SidecarCommand>> {
        auto runtime = sidecar::sidecar_for_type(type, versions);
        if (!runtime) return std::nullopt;
        return runtime->launch_command(paths, package_dir, package);
      }};
}

SettingOutputs setting_outputs(const McpServer& server) {
  const auto& meta = server.metadata;
  // Keyed and sorted by setting name: the second loop overwrites a default with the server's own
  // value, and the arguments below come out in name order.
  std::map<std::string, std::string> values;
  for (const auto& [name, property] : meta.properties) {
    if (property.default_value) values[name] = to_text(*property.default_value);
  }
  for (const auto& [name, value] : server.args) values[name] = to_text(value);

  SettingOutputs outputs;
  for (const auto& [name, value] : values) {
    auto property = meta.properties.find(name);
    // A value without a declared property has no flag or type to go by and gives no output.
    if (property == meta.properties.end()) continue;
    const auto& flag = property->second.flag;
    if (meta.envs.contains(name)) {
      // For an environment setting the flag is the variable's name: setting "key" with flag
      // "API_KEY" sets API_KEY, without a flag it sets key. The value stays whole here, even for
      // an "array" property.
      outputs.env[flag.value_or(name)] = value;
      continue;
    }
    if (flag) outputs.args.push_back(*flag);
    if (property->second.type == "array") {
      // The flag stands once before all pieces: flag "--dir" with the text "/a\n/b" gives --dir,
      // /a, /b. An empty text still gives one empty argument.
      for (auto& piece : split_lines(value)) outputs.args.push_back(std::move(piece));
    } else {
      outputs.args.push_back(value);
    }
  }
  return outputs;
}

ProxyConfig build_gateway_config(const std::optional<StoreEntries>& servers_store,
                                 const std::optional<StoreEntries>& mcp_store,
                                 const GatewayRuntimes& runtimes,
                                 const std::filesystem::path& package_cache) {
  // Goes to the manual stdio servers alone; a catalogue entry carries just the variables from its
  // settings.
  const std::map<std::string, std::string> extra_env{
      {"GATEWAY_ADDITIONAL_PATH", runtimes.additional_path}};
  ProxyConfig config{read_external_servers(mcp_store, runtimes.commands, extra_env)};
  if (!servers_store) return config;
  for (const auto& [key, value] : *servers_store) {
    auto server = json_read::read<McpServer>(value);
    if (!server) {
      logger()->info("Error parsing value for key {}: {}", key, server.error());
      continue;
    }
    // Checked before the entry is built, so a disabled server of an unknown type causes no error
    // line.
    if (!server->enabled) continue;
    auto entry = catalogue_entry(*server, runtimes, package_cache);
    if (!entry) {
      logger()->error("Leaving out server {}: {}", key, entry.error());
      continue;
    }
    config.servers.push_back(std::move(*entry));
  }
  return config;
}

Result<std::filesystem::path> write_gateway_config(const AppPaths& paths,
                                                   const std::optional<StoreEntries>& servers_store,
                                                   const std::optional<StoreEntries>& mcp_store,
                                                   const GatewayRuntimes& runtimes) {
  auto text = to_config_text(
      build_gateway_config(servers_store, mcp_store, runtimes, package_cache_dir(paths)));
  auto path = gateway_config_path(paths);
  std::error_code ignored;  // a folder that cannot be made shows in the write's error
  // An existing file shows that its folder is there, so the folder is made only when the file is
  // not found.
  if (!std::filesystem::exists(path, ignored)) {
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  auto written = write_file_atomically(path, text);
  if (!written) return written.error_value();
  return path;
}

Result<std::filesystem::path> write_gateway_config(const AppPaths& paths,
                                                   const std::optional<StoreEntries>& servers_store,
                                                   const std::optional<StoreEntries>& mcp_store) {
  // Fails before the document is built or written, so an earlier configuration file stays in
  // place.
  auto runtimes = host_gateway_runtimes(paths);
  if (!runtimes) return runtimes.error_value();
  return write_gateway_config(paths, servers_store, mcp_store, *runtimes);
}

}  // namespace ambrin::mcp
