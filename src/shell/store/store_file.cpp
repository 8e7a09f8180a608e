#include "shell/store/store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ambrin::shell {
namespace {

std::string describe(const std::filesystem::path& path, const char* what) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    auto written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

Result<nlohmann::json> read_store_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return err(describe(path, "cannot read"));
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) return err("invalid JSON in " + path.string());
  if (!document.is_object()) return err("not a JSON object: " + path.string());
  return document;
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return err("cannot create " + path.parent_path().string() + ": " + ec.message());

  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return err(describe(path, "cannot create a file beside"));
  std::string error;
  if (!write_all(fd, content) || ::fsync(fd) != 0) error = describe(path, "cannot write");
  if (::close(fd) != 0 && error.empty()) error = describe(path, "cannot write");
  if (!error.empty()) {
    ::unlink(temp.c_str());
    return err(error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto error = describe(path, "cannot replace");
    ::unlink(temp.c_str());
    return err(error);
  }
  // The rename itself must reach the disk too, or a crash could bring back the old file.
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<std::filesystem::path> store_relative_path(std::string_view name) {
  std::filesystem::path path(name);
  auto normal = path.lexically_normal();
  if (name.empty() || path.is_absolute() || normal.empty() || normal == "." ||
      !normal.has_filename() || name.find('\0') != std::string_view::npos) {
    return err("invalid store path " + std::string(name));
  }
  for (const auto& part : normal) {
    if (part == "..") return err("invalid store path " + std::string(name));
  }
  return normal;
}

}  // namespace ambrin::shell
