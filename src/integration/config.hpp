#pragma once

#include <filesystem>
#include <optional>

#include "core/records.hpp"
#include "util/result.hpp"

namespace ambrin::integration {

// Edits a client's MCP configuration file: the program owns the member
// "ambrin" of its "mcpServers" object and leaves everything else alone. Every
// rewrite writes the whole document in the pretty form with members sorted by
// key; numbers keep the text the file gave them. A failure leaves the file as
// it was; the error text names the file and the cause.

// Sets the program's entry to the transport's JSON form, adding "mcpServers"
// when missing; a missing file is created, a missing folder is not.
Result<void> connect_app_config(const std::filesystem::path& path,
                                const McpConnectTransport& transport);

// Removes the program's entry; a file without "mcpServers" is left untouched.
Result<void> disconnect_app_config(const std::filesystem::path& path);

// Whether the file's "mcpServers" object holds the program's entry; false for
// any file that cannot be read or parsed.
bool is_app_connected(const std::filesystem::path& path);

// The program's entry read as a transport; none when the file holds no entry, cannot be
// read or parsed, or the entry is not one.
std::optional<McpConnectTransport> app_entry(const std::filesystem::path& path);

}  // namespace ambrin::integration
