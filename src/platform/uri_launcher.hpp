#pragma once

#include <functional>
#include <string>

#include "util/result.hpp"

namespace ambrin {

// Opens an address with the user's default program for its scheme.
using UriLauncher = std::function<Result<void>(const std::string& uri)>;

// The desktop's own launcher (GIO): the handler program gets the address as one argument,
// with no shell in between.
Result<void> open_with_default_program(const std::string& uri);

}  // namespace ambrin
