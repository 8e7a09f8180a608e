/*
 * Keeps one Store per normalised name, so those who open the same name share its content. open
 * creates, loads and numbers a store, while find and entries_of look only among those already
 * open. mutex_ guards the map of stores; their content has its own lock.
 */
#include "shell/store/store_registry.hpp"

#include "platform/log.hpp"
#include "shell/store/store_file.hpp"

namespace ambrin::shell {

StoreRegistry::StoreRegistry(std::filesystem::path folder, ResourceTable& resources,
                             std::shared_ptr<Timer> timer, EmitAll emit)
    : folder_(std::move(folder)),
      resources_(resources),
      timer_(std::move(timer)),
      emit_(std::move(emit)) {}

Result<std::shared_ptr<Store>> StoreRegistry::open(std::string_view name, StoreOptions options) {
  auto relative = store_relative_path(name);
  if (!relative) return relative.error_value();
  std::lock_guard lock(mutex_);
  // The first open decides the options; those passed for a store already open are ignored.
  if (auto it = stores_.find(relative->string()); it != stores_.end()) return it->second;

  auto changed = [emit = emit_](const Store& store, const std::string& key,
                                const nlohmann::json* value) {
    if (!emit) return;
    // A removed key is sent with value null and exists false, a stored null with exists true.
    emit("store://change", {{"resourceId", store.rid()},
                            {"key", key},
                            {"value", value ? *value : nlohmann::json()},
                            {"exists", value != nullptr}});
  };
  auto store =
      std::make_shared<Store>(folder_ / *relative, std::move(options), timer_, std::move(changed));
  // With mutex_ held throughout, a second open of this name waits and gets a loaded store that has
  // its rid.
  store->load();
  store->set_rid(resources_.add(store));
  stores_.emplace(relative->string(), store);
  return store;
}

std::shared_ptr<Store> StoreRegistry::find(std::string_view name) const {
  auto relative = store_relative_path(name);
  if (!relative) return nullptr;
  std::lock_guard lock(mutex_);
  auto it = stores_.find(relative->string());
  return it == stores_.end() ? nullptr : it->second;
}

std::optional<std::vector<std::pair<std::string, nlohmann::json>>> StoreRegistry::entries_of(
    std::string_view name) const {
  auto store = find(name);
  // An open store without entries gives an empty list instead.
  if (!store) return std::nullopt;
  return store->entries();
}

void StoreRegistry::flush() {
  std::map<std::string, std::shared_ptr<Store>, std::less<>> stores;
  {
    std::lock_guard lock(mutex_);
    // Saving from a copy keeps file writes from blocking open and find.
    stores = stores_;
  }
  for (const auto& [name, store] : stores) {
    if (auto saved = store->flush(); !saved) {
      log::get("ambrin_client_lib::shell::store")
          ->error("failed to save {}: {}", name, saved.error());
    }
  }
}

}  // namespace ambrin::shell
