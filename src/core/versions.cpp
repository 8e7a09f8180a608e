/*
 * Loads the versions in two steps, file to text and text to record, each prefixing its errors so
 * the message tells which step failed.
 */
#include "core/versions.hpp"

#include <fcntl.h>

#include <cstring>

#include "core/json_text_read.hpp"
#include "platform/file_read.hpp"
#include "util/utf8.hpp"

namespace ambrin {

namespace {

// On Linux, code 2 gives "No such file or directory (os error 2)".
std::string os_error(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  std::string text;
  if (const int code = read_whole_file_into(AT_FDCWD, path.c_str(), text))
    return err(os_error(code));
  // Checked before parsing, so bad bytes are reported as a read failure, without a line and
  // column.
  if (!utf8::is_valid(text)) return err("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

Result<Versions> parse_versions(std::string_view text) {
  auto versions = json_read::read_text<Versions>(text);
  if (!versions) return err("Failed to parse versions.json: " + versions.error());
  return versions;
}

Result<Versions> read_versions(const AppPaths& paths) {
  auto text = read_text_file(paths.resources() / "versions.json");
  if (!text) return err("Failed to read versions.json: " + text.error());
  return parse_versions(*text);
}

}  // namespace ambrin
