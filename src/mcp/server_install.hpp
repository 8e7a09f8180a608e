#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mcp/context.hpp"

namespace ambrin::mcp {

// Whether a catalogue id can name one folder: not empty, not "." or "..",
// without "/", "\" or ":".
bool is_single_folder_name(std::string_view id);

// Whether a package name may go into an installer's command text: ASCII
// letters, digits and "@/._-~" only, not empty.
bool is_safe_package_name(std::string_view package);

// Receives each installer line, then "exit: <code>", in order.
using ProgressSink = std::function<void(const std::string& message)>;

// Empties the server's package folder and runs its runtime's installer there,
// passing every line on. "installed" when the installer ends with exit code 0
// (or its events end without a termination report), "failed" otherwise.
std::string install_server(const McpContext& context, std::string_view id, std::string_view type,
                           std::string_view package, const ProgressSink& progress);

// Removes the server's package folder; always "uninstalled".
std::string uninstall_server(const McpContext& context, std::string_view id);

}  // namespace ambrin::mcp
