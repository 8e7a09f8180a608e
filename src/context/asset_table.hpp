#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ambrin::context {

// One file of the front end's build output: its key ("/index.html") and one
// complete Brotli stream of its bytes.
struct AssetEntry {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
};

// The table generated at build time, sorted by key.
std::span<const AssetEntry> embedded_assets();

// Read-only view of a sorted table; files are decompressed on every lookup.
class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The file's bytes, or nothing when the key is absent or its stream is broken.
  std::optional<std::string> get(std::string_view key) const;

 private:
  std::span<const AssetEntry> entries_;
};

// What the page origin answers for one request.
struct AssetResponse {
  std::string key;  // the file served
  std::string body;
  std::string content_type;
};

// Resolves a request path to a file: the key itself, then key + ".html",
// key + "/index.html", then the entry page "/index.html".
AssetResponse serve_asset(const AssetTable& table, std::string_view request_path);

// The content type of a file: ".svg" by name, then the content's own
// signature, then the extension of `path`.
std::string content_type_for(std::string_view path, std::string_view content);

// Decodes %XX escapes; bytes that are not UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text);

}  // namespace ambrin::context
