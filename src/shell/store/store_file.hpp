#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::shell {

// Reads a store file: a JSON object of keys and values. Any other content is an error.
Result<nlohmann::json> read_store_file(const std::filesystem::path& path);

// Saves a store file whole, readable by the user only, creating its folder first.
Result<void> write_store_file(const std::filesystem::path& path, std::string_view content);

// A store's file name as a page or the native side gives it, checked to stay inside the
// stores' folder: relative, no "..", not empty. Answers the name in its normal form.
Result<std::filesystem::path> store_relative_path(std::string_view name);

}  // namespace ambrin::shell
