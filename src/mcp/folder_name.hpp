#pragma once

#include <string_view>

namespace ambrin::mcp {

// Whether a catalogue id can name exactly one folder inside the package cache:
// not empty, not "." or "..", and without "/", "\", ":" or NUL.
bool is_single_folder_name(std::string_view id);

}  // namespace ambrin::mcp
