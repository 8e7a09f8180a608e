/*
 * Keeps shared resources under rising numbers, holding the lock for map access only.
 */
#include "shell/resource_table.hpp"

namespace ambrin::shell {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  auto rid = next_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<Resource> ResourceTable::find(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

bool ResourceTable::close(std::uint32_t rid) {
  auto resource = find(rid);
  if (!resource) return false;
  // The resource's own close runs without the lock, so it may use the table; the local pointer
  // keeps it alive meanwhile.
  if (resource->close()) {
    std::lock_guard lock(mutex_);
    resources_.erase(rid);
  }
  return true;
}

}  // namespace ambrin::shell
