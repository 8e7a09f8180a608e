#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_paths.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::testing {

// A fresh home folder for one test, with the program's folders inside it;
// removed with everything in it.
class ClientHome {
 public:
  ClientHome() {
    paths_.home = root();
    paths_.config_home = root() / ".config";
    paths_.data_home = root() / ".local" / "share";
    paths_.executable_dir = root() / "bin";
    paths_.identifier = "com.ambrin.test";
  }
  const AppPaths& paths() const { return paths_; }
  const std::filesystem::path& root() const { return folder_.path(); }

  std::filesystem::path claude_dir() const { return paths_.config_home / "Claude"; }
  std::filesystem::path windsurf_dir() const { return root() / ".codeium" / "windsurf"; }
  std::filesystem::path cursor_dir() const { return root() / ".cursor"; }
  std::filesystem::path claude_file() const { return claude_dir() / "claude_desktop_config.json"; }
  std::filesystem::path windsurf_file() const { return windsurf_dir() / "mcp_config.json"; }
  std::filesystem::path cursor_file() const { return cursor_dir() / "mcp.json"; }

 private:
  ScratchDir folder_;
  AppPaths paths_;
};

// The file's bytes, or none when it cannot be opened.
inline std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void put_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The program's SSE entry as a client configuration file holding only it.
inline const std::string kSseOnlyFile =
    "{\n"
    "  \"mcpServers\": {\n"
    "    \"ambrin\": {\n"
    "      \"url\": \"http://localhost:1598/sse\"\n"
    "    }\n"
    "  }\n"
    "}";

}  // namespace ambrin::testing
