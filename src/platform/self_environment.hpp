#pragma once

#include <string>
#include <vector>

namespace ambrin::platform {

// Sets `name` in the program's environment for the program alone (settings of its web engine,
// which reads them there), unless the user has set it already. The programs this program starts
// or opens get the environment without the variables set this way. Made at start-up, before
// other threads run.
void set_for_self(const std::string& name, const std::string& value);

// The names set_for_self has set.
std::vector<std::string> set_for_self_names();

}  // namespace ambrin::platform
