/*
 * Reads, changes and rewrites the program's entry in a client's JSON file. Each operation loads
 * the whole document, finds the servers object inside it and works through a pointer into that
 * document, so the document must outlive the pointer. The two editing functions save only after
 * every earlier step has succeeded, and hand errors on; the two queries turn the same errors into
 * "no entry".
 */
#include "integration/config.hpp"

#include <string>
#include <utility>

#include "core/json_read.hpp"
#include "integration/json_document.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ambrin::integration {
namespace {

namespace fs = std::filesystem;

constexpr const char* kServersKey = "mcpServers";
constexpr const char* kEntryKey = "ambrin";

std::string describe(const fs::path& path) {
  return debug_quoted(utf8_lossy(path.native()));
}

Result<JsonValue> read_document(const fs::path& path) {
  auto text = read_whole_file(path);
  if (!text) return err("Failed to read config file " + describe(path) + ": " + text.error());
  // Checked ahead of the parser so that bad bytes are reported as a read failure, not as a syntax
  // error.
  if (!utf8::is_valid(*text)) {
    return err("Failed to read config file " + describe(path) +
               ": stream did not contain valid UTF-8");
  }
  auto document = parse_json_document(*text);
  if (!document) {
    return err("Failed to parse config file " + describe(path) + ": " + document.error());
  }
  return document;
}

// The root's "mcpServers" object; null when the root is not an object or has
// no such member, an error when the member is there but not an object.
Result<JsonObject*> servers_object(JsonValue& root, const fs::path& path) {
  JsonObject* top = root.object();
  if (top == nullptr) return nullptr;
  auto member = top->find(kServersKey);
  if (member == top->end()) return nullptr;
  if (JsonObject* servers = member->second.object()) return servers;
  return err("Invalid config file " + describe(path) + ": \"mcpServers\" is not an object");
}

Result<void> write_document(const fs::path& path, const JsonValue& root) {
  // Someone else's file: keep its permission bits and any link pointing at it.
  const auto failed =
      replace_file(path, to_pretty_text(root), {.mode = std::nullopt, .follow_symlinks = true});
  if (failed) return err("Failed to write config file " + describe(path) + ": " + failed.message());
  return {};
}

}  // namespace

Result<void> connect_app_config(const fs::path& path, const McpConnectTransport& transport) {
  std::error_code ec;
  // A missing file starts as an empty object, while an existing file of zero length goes to the
  // parser and fails there.
  auto document =
      fs::exists(path, ec) ? read_document(path) : Result<JsonValue>(JsonValue{JsonObject{}});
  if (!document) return document.error_value();
  JsonValue& root = *document;

  auto servers = servers_object(root, path);
  if (!servers) return servers.error_value();
  JsonValue entry = from_library_json(to_json(transport));
  // The pointer leads into root, so this edits the document in place; an older entry is replaced
  // whole, not merged.
  if (*servers != nullptr) {
    (**servers)[kEntryKey] = std::move(entry);
  } else {
    // A file holding just null is treated like an empty object and ends as {"mcpServers":
    // {"ambrin": ...}}; a top-level array, string, number or boolean is refused below.
    if (root.is_null()) root = JsonValue{JsonObject{}};
    JsonObject* top = root.object();
    if (top == nullptr) {
      return err("Invalid config file " + describe(path) +
                 ": the top-level value is not an object");
    }
    JsonObject servers_with_entry;
    servers_with_entry.emplace(kEntryKey, std::move(entry));
    (*top)[kServersKey] = JsonValue{std::move(servers_with_entry)};
  }
  return write_document(path, root);
}

Result<void> disconnect_app_config(const fs::path& path) {
  auto document = read_document(path);
  if (!document) return document.error_value();
  auto servers = servers_object(*document, path);
  if (!servers) return servers.error_value();
  // With no servers object there is nothing to erase, so the file is not rewritten. When the
  // object exists the file is rewritten even if the entry was absent, since erasing a missing key
  // does nothing.
  if (*servers == nullptr) return {};
  (*servers)->erase(kEntryKey);
  return write_document(path, *document);
}

std::optional<McpConnectTransport> app_entry(const fs::path& path) {
  auto document = read_document(path);
  if (!document) return std::nullopt;
  auto servers = servers_object(*document, path);
  if (!servers || *servers == nullptr) return std::nullopt;
  auto entry = (*servers)->find(kEntryKey);
  if (entry == (*servers)->end()) return std::nullopt;
  // The reader takes the library's model, so the entry goes through text to get there. The last
  // argument turns exceptions off: text the library rejects gives a discarded value.
  auto transport = json_read::read<McpConnectTransport>(
      nlohmann::json::parse(to_pretty_text(entry->second), nullptr, false));
  if (!transport) return std::nullopt;
  return std::move(*transport);
}

bool is_app_connected(const fs::path& path) {
  auto document = read_document(path);
  if (!document) return false;
  auto servers = servers_object(*document, path);
  // Looks at the key alone, so this can be true where app_entry returns none because the entry has
  // the wrong shape.
  return servers.ok() && *servers != nullptr && (*servers)->contains(kEntryKey);
}

}  // namespace ambrin::integration
