#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace ambrin::shell {

// Something a page holds by number between calls: a store, a pending HTTP request.
class Resource {
 public:
  virtual ~Resource() = default;
  // Called when a page closes the resource; false keeps it in the table.
  virtual bool close() { return true; }
};

// The resources handed to pages, by resource id. Shared by every facility so that one
// `close` operation serves them all. Safe to use from any thread.
class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);

  template <class T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    return std::dynamic_pointer_cast<T>(find(rid));
  }

  // False when the id names no resource.
  bool close(std::uint32_t rid);

 private:
  std::shared_ptr<Resource> find(std::uint32_t rid) const;

  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
};

}  // namespace ambrin::shell
