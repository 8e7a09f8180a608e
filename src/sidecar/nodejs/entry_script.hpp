#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace ambrin::sidecar {

// The script named by a package.json document: the first "bin" member in key
// order with every "./" removed when it starts with one; "index.js" when
// "bin" is no object with a text first member.
std::string entry_from_package_json(const nlohmann::json& package_json);

// `relative` ("dist/index.js") joined onto `base` one name at a time.
std::filesystem::path join_slash_path(std::filesystem::path base, const std::string& relative);

// The script Node.js runs for `package` installed in `package_dir`.
Result<std::filesystem::path> node_entry_script(const std::filesystem::path& package_dir,
                                                const std::string& package);

}  // namespace ambrin::sidecar
