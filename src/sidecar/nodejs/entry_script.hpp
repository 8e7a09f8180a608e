#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::sidecar {

// The script named by the text of a package.json: the first "bin" member in
// key order with every "./" removed when it starts with one; "index.js" when
// "bin" is no object with a text first member. Fails with the parser's
// message when the text is not JSON.
Result<std::string> entry_from_package_json(std::string_view text);

// The path text of the script Node.js runs for `package` installed in `package_dir`.
Result<std::string> node_entry_script(const std::filesystem::path& package_dir,
                                      const std::string& package);

// Joins `name` onto the path text `base` as std::filesystem::path's `/=` does: with a "/"
// between them unless `base` is empty or already ends with one. Building a path as text spares
// the parse into pieces that every std::filesystem::path operation makes.
void append_name(std::string& base, std::string_view name);

}  // namespace ambrin::sidecar
