#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/ipc.hpp"
#include "shell/resource_table.hpp"
#include "shell/store/store.hpp"
#include "shell/timer.hpp"
#include "util/result.hpp"

namespace ambrin::shell {

// The stores of the process, one per file name, shared by the pages and the native side:
//
//   auto servers = stores.open("servers.json");
//   if (servers) for (auto& [id, record] : (*servers)->entries()) ...
//
// Each store reports its changes to the pages as the event "store://change".
class StoreRegistry {
 public:
  StoreRegistry(std::filesystem::path folder, ResourceTable& resources,
                std::shared_ptr<Timer> timer, EmitAll emit);

  // The store of `name` (a path relative to the stores' folder). The first opening loads
  // the file with `options`; later ones get the same store and ignore theirs.
  Result<std::shared_ptr<Store>> open(std::string_view name, StoreOptions options = {});
  // The store of `name` when it has been opened, else null.
  std::shared_ptr<Store> find(std::string_view name) const;
  // A copy of the entries of the store `name` as they are now; none when it has not been opened.
  std::optional<std::vector<std::pair<std::string, nlohmann::json>>> entries_of(
      std::string_view name) const;
  // The store a page holds by resource id, else null.
  std::shared_ptr<Store> get(std::uint32_t rid) const { return resources_.get<Store>(rid); }

  // Saves every store with unsaved changes; for the end of the process.
  void flush();

 private:
  const std::filesystem::path folder_;
  ResourceTable& resources_;
  const std::shared_ptr<Timer> timer_;
  const EmitAll emit_;

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>, std::less<>> stores_;
};

}  // namespace ambrin::shell
