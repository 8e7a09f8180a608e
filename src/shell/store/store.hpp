#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/resource_table.hpp"
#include "shell/timer.hpp"
#include "util/result.hpp"

namespace ambrin::shell {

struct StoreOptions {
  // The content of a new store, and what `reset` returns to.
  nlohmann::json defaults = nlohmann::json::object();
  // How long after the last change the store saves itself; none: only on `save`.
  std::optional<std::chrono::milliseconds> auto_save = std::chrono::milliseconds(100);
};

class Store;
// Told after every change of a store: the key and its new value, or null when it is gone.
using StoreChanged =
    std::function<void(const Store&, const std::string& key, const nlohmann::json* value)>;

// One key-value store kept in memory and in one JSON file. Safe to use from any thread;
// changes are seen at once by every holder, saved or not.
class Store final : public Resource, public std::enable_shared_from_this<Store> {
 public:
  Store(std::filesystem::path path, StoreOptions options, std::shared_ptr<Timer> timer,
        StoreChanged changed);

  const std::filesystem::path& path() const { return path_; }
  std::uint32_t rid() const { return rid_; }

  std::optional<nlohmann::json> get(const std::string& key) const;
  bool has(const std::string& key) const;
  std::vector<std::string> keys() const;
  std::vector<nlohmann::json> values() const;
  std::vector<std::pair<std::string, nlohmann::json>> entries() const;
  std::size_t length() const;

  void set(const std::string& key, nlohmann::json value);
  // True when the key was there.
  bool remove(const std::string& key);
  void clear();
  // Back to the defaults.
  void reset();

  // Replaces the content with the file's; unsaved changes are dropped.
  Result<void> reload();
  // Writes the file now, whether or not anything changed.
  Result<void> save();
  // Writes the file when it has changes not yet saved.
  Result<void> flush();

  // A store stays open for the rest of the program once opened.
  bool close() override { return false; }

 private:
  friend class StoreRegistry;
  // The first loading: a missing or unreadable file gives the defaults and stays as it is.
  void load();
  void set_rid(std::uint32_t rid) { rid_ = rid; }

  // Replaces the whole content and tells every key whose value differs.
  void replace_content(nlohmann::json content, bool changed_by_user);
  void changed_locked();
  void autosave(std::uint64_t generation);
  void tell(const std::string& key, const nlohmann::json* value) const;

  const std::filesystem::path path_;
  const StoreOptions options_;
  const std::shared_ptr<Timer> timer_;
  const StoreChanged changed_;
  std::uint32_t rid_ = 0;

  mutable std::mutex mutex_;
  nlohmann::json data_ = nlohmann::json::object();
  std::uint64_t generation_ = 0;  // counts changes, so a save knows what it wrote
  bool unsaved_ = false;

  std::mutex save_mutex_;  // one write of the file at a time, in order
};

}  // namespace ambrin::shell
