#include "sidecar/nodejs/entry_script.hpp"

#include "platform/file_read.hpp"
#include "util/text.hpp"

namespace ambrin::sidecar {

std::string entry_from_package_json(const nlohmann::json& package_json) {
  const std::string fallback = "index.js";
  const auto pointer = nlohmann::json::json_pointer("/bin");
  if (!package_json.is_object() || !package_json.contains(pointer)) return fallback;
  const auto& bin = package_json.at(pointer);
  // Objects keep their keys in byte order, so the first member has the smallest key.
  if (!bin.is_object() || bin.empty() || !bin.begin()->is_string()) return fallback;
  std::string entry = bin.begin()->get<std::string>();
  if (entry.starts_with("./")) {
    for (auto at = entry.find("./"); at != std::string::npos; at = entry.find("./", at)) {
      entry.erase(at, 2);
    }
  }
  return entry;
}

std::filesystem::path join_slash_path(std::filesystem::path base, const std::string& relative) {
  std::size_t start = 0;
  for (;;) {
    const auto cut = relative.find('/', start);
    base /= relative.substr(start, cut - start);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return base;
}

Result<std::filesystem::path> node_entry_script(const std::filesystem::path& package_dir,
                                                const std::string& package) {
  const auto install_dir = join_slash_path(package_dir / "node_modules", package);
  const auto manifest = install_dir / "package.json";
  auto text = read_whole_file(manifest);
  if (!text) {
    return err("Failed to read " + debug_quoted(utf8_lossy(manifest.string())) + ": " +
               text.error());
  }
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return err("Failed to parse " + debug_quoted(utf8_lossy(manifest.string())) + ": " + e.what());
  }
  return join_slash_path(install_dir, entry_from_package_json(document));
}

}  // namespace ambrin::sidecar
