// libFuzzer target for the record readers: the input is read as versions.json
// text and, when it parses, as a document value by every record reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records.hpp"
#include "core/versions.hpp"
#include "util/utf8.hpp"

namespace {

template <class T>
void read_as(const nlohmann::json& doc) {
  auto r = ambrin::json_read::read<T>(doc);
  if (!r.ok() && r.error().empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto from_text = ambrin::parse_versions(text);

  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return 0;
  (void)ambrin::json_read::describe(doc);
  read_as<ambrin::McpServerMeta>(doc);
  read_as<ambrin::McpServerArgMeta>(doc);
  read_as<ambrin::ArgumentValue>(doc);
  read_as<ambrin::McpServer>(doc);
  read_as<ambrin::ExternalMcpMeta>(doc);
  read_as<ambrin::McpConnectTransport>(doc);
  read_as<std::string>(doc);
  read_as<bool>(doc);

  // Text that reads as Versions reads the same from its document value.
  auto from_doc = ambrin::json_read::read<ambrin::Versions>(doc);
  if (from_text.ok() && ambrin::utf8::is_valid(text) && !(from_doc.ok() && *from_doc == *from_text))
    __builtin_trap();
  return 0;
}
