/*
 * Reads and writes whole store files and checks the names they may have, reporting failures as
 * Result errors.
 */
#include "shell/store/store_file.hpp"

#include "platform/file_read.hpp"
#include "platform/file_write.hpp"

namespace ambrin::shell {

Result<nlohmann::json> read_store_file(const std::filesystem::path& path) {
  auto text = read_whole_file(path);
  if (!text) return err("cannot read " + path.string() + ": " + text.error());
  // With exceptions switched off, broken or empty text gives a discarded value, tested next.
  auto document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_discarded()) return err("invalid JSON in " + path.string());
  if (!document.is_object()) return err("not a JSON object: " + path.string());
  return document;
}

Result<void> write_store_file(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return err("cannot create " + path.parent_path().string() + ": " + ec.message());
  return write_file_atomically(path, content);
}

Result<std::filesystem::path> store_relative_path(std::string_view name) {
  std::filesystem::path path(name);
  auto normal = path.lexically_normal();
  // "a/.." normalises to "." and "a/" has no file name, so both are refused.
  if (name.empty() || path.is_absolute() || normal.empty() || normal == "." ||
      !normal.has_filename() || name.find('\0') != std::string_view::npos) {
    return err("invalid store path " + std::string(name));
  }
  // Normalising has already resolved inner steps: "a/../b" became "b" and passes, while
  // "a/../../b" became "../b" and fails.
  for (const auto& part : normal) {
    if (part == "..") return err("invalid store path " + std::string(name));
  }
  return normal;
}

}  // namespace ambrin::shell
