#pragma once

#include <string_view>

namespace ambrin::platform::windows {

// Windows compares environment-variable names without regard to case.
// Negative, zero or positive, like strcmp.
int compare_env_names(std::string_view a, std::string_view b);

}  // namespace ambrin::platform::windows
