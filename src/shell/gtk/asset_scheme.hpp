#pragma once

#include <webkit2/webkit2.h>

#include "context/asset_table.hpp"

namespace ambrin::shell::gtk {

// Answers a request of the page scheme from the asset table; a host other than the
// program's page origin gets "unknown host".
void answer_asset_request(WebKitURISchemeRequest* request, const context::AssetTable& assets);

}  // namespace ambrin::shell::gtk
