#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc.hpp"
#include "util/result.hpp"

namespace ambrin::shell {

// Every facility operation granted to the program's windows, as "plugin:<facility>|<op>".
const std::vector<std::string>& granted_operations();

// Whether a page may run a facility operation: only granted identifiers, only from the
// windows `main` and `settings`, only from the local origin. The error is the refusal text.
Result<void> check_permission(const Invocation& invocation);

// The scope of the HTTP facility: plain HTTP to the host localhost, any port.
bool http_scope_allows(std::string_view url);

// The scope of the link opener: e-mail, telephone, HTTP and HTTPS addresses.
bool opener_scope_allows(std::string_view url);

}  // namespace ambrin::shell
