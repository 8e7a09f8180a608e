#pragma once

#include <string>

namespace ambrin::lib {

// Ends start-up: the message on standard error, exit code 101.
[[noreturn]] void fail_startup(const std::string& message);

}  // namespace ambrin::lib
