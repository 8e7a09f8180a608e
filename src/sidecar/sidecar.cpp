/*
 * Creates the runtimes and answers questions that span them: their folders, the one for a
 * catalogue type, and their commands merged. The three lookups each build a fresh list with
 * all_sidecars and walk it in order, so no runtime object is shared between calls.
 */
#include "sidecar/sidecar.hpp"

#include "sidecar/nodejs/node_sidecar.hpp"
#include "sidecar/uv/uv_sidecar.hpp"

namespace ambrin::sidecar {

std::vector<std::unique_ptr<Sidecar>> all_sidecars(const std::optional<Versions>& versions) {
  std::vector<std::unique_ptr<Sidecar>> out;
  out.push_back(versions ? std::make_unique<NodeSidecar>(*versions)
                         : std::make_unique<NodeSidecar>());
  out.push_back(std::make_unique<UvSidecar>());
  return out;
}

Result<std::vector<std::filesystem::path>> sidecar_runtime_dirs(
    const AppPaths& paths, const std::optional<Versions>& versions) {
  std::vector<std::filesystem::path> out;
  for (const auto& runtime : all_sidecars(versions)) {
    auto dir = runtime->runtime_dir(paths);
    // The first failure ends the walk, and the folders gathered so far are dropped.
    if (!dir) return dir.error_value();
    out.push_back(std::move(*dir));
  }
  return out;
}

std::unique_ptr<Sidecar> sidecar_for_type(std::string_view type,
                                          const std::optional<Versions>& versions) {
  for (auto& runtime : all_sidecars(versions)) {
    // Ownership moves out of the temporary list to the caller; the other runtimes are destroyed
    // with the list.
    if (runtime->languages().contains(std::string(type))) return std::move(runtime);
  }
  return nullptr;
}

Result<CommandMap> sidecar_commands(const AppPaths& paths,
                                    const std::optional<Versions>& versions) {
  CommandMap out;
  for (const auto& runtime : all_sidecars(versions)) {
    auto commands = runtime->commands(paths);
    if (!commands) return commands.error_value();
    // On a shared name the later runtime would win. The present names (node, npm, npx, uv, uvx)
    // don't clash.
    for (auto& [name, program] : *commands) out.insert_or_assign(name, std::move(program));
  }
  return out;
}

}  // namespace ambrin::sidecar
