/*
 * Holds a JSON object in memory and mirrors it to a file. A change made under mutex_ raises
 * generation_, sets unsaved_ and, if auto_save has a value, starts a timer; a timer whose
 * generation is no longer current does nothing. Listeners are told after mutex_ is released, so
 * they can read the store they are handed. save takes save_mutex_ before mutex_, and code needing
 * both must keep that order.
 */
#include "shell/store/store.hpp"

#include "platform/log.hpp"
#include "shell/store/store_file.hpp"

namespace ambrin::shell {
namespace {

std::shared_ptr<spdlog::logger> logger() {
  return log::get("ambrin_client_lib::shell::store");
}

}  // namespace

Store::Store(std::filesystem::path path, StoreOptions options, std::shared_ptr<Timer> timer,
             StoreChanged changed)
    : path_(std::move(path)),
      options_(std::move(options)),
      timer_(std::move(timer)),
      changed_(std::move(changed)) {
  // Defaults of another type leave data_ the empty object, as the key operations below need an
  // object.
  if (options_.defaults.is_object()) data_ = options_.defaults;
}

void Store::load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  auto content = read_store_file(path_);
  if (!content) {
    logger()->warn("store starts empty: {}", content.error());
    return;
  }
  std::lock_guard lock(mutex_);
  // The file's keys win and other defaults stay: {"a":1,"b":2} with {"b":3} from the file gives
  // {"a":1,"b":3}. No listener is told and nothing is marked unsaved.
  data_.update(*content);
}

std::optional<nlohmann::json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return *it;
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return data_.contains(key);
}

std::vector<std::string> Store::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> all;
  for (const auto& item : data_.items()) all.push_back(item.key());
  return all;
}

std::vector<nlohmann::json> Store::values() const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> all;
  for (const auto& item : data_.items()) all.push_back(item.value());
  return all;
}

std::vector<std::pair<std::string, nlohmann::json>> Store::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, nlohmann::json>> all;
  for (const auto& item : data_.items()) all.emplace_back(item.key(), item.value());
  return all;
}

std::size_t Store::length() const {
  std::lock_guard lock(mutex_);
  return data_.size();
}

void Store::set(const std::string& key, nlohmann::json value) {
  {
    std::lock_guard lock(mutex_);
    // Copied rather than moved, because tell still needs the value after the lock is gone.
    data_[key] = value;
    changed_locked();
  }
  tell(key, &value);
}

bool Store::remove(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    if (data_.erase(key) == 0) return false;
    changed_locked();
  }
  tell(key, nullptr);
  return true;
}

void Store::clear() {
  replace_content(nlohmann::json::object(), true);
}

void Store::reset() {
  replace_content(options_.defaults.is_object() ? options_.defaults : nlohmann::json::object(),
                  true);
}

Result<void> Store::reload() {
  auto content = read_store_file(path_);
  if (!content) return content.error_value();
  auto merged = options_.defaults.is_object() ? options_.defaults : nlohmann::json::object();
  merged.update(*content);
  replace_content(std::move(merged), false);
  return {};
}

void Store::replace_content(nlohmann::json content, bool changed_by_user) {
  std::vector<std::pair<std::string, std::optional<nlohmann::json>>> differences;
  {
    std::lock_guard lock(mutex_);
    // Both loops must run before data_ is overwritten. Going from {"a":1,"b":2} to {"b":3,"c":4},
    // this one finds a gone and b now 3, and the next finds c new.
    for (const auto& item : data_.items()) {
      auto now = content.find(item.key());
      if (now == content.end()) {
        differences.emplace_back(item.key(), std::nullopt);
      } else if (*now != item.value()) {
        differences.emplace_back(item.key(), *now);
      }
    }
    for (const auto& item : content.items()) {
      if (!data_.contains(item.key())) differences.emplace_back(item.key(), item.value());
    }
    data_ = std::move(content);
    if (changed_by_user) {
      // Clearing a store that is already empty schedules no save.
      if (!differences.empty()) changed_locked();
    } else {
      ++generation_;  // a pending autosave would write back what was just dropped
      unsaved_ = false;
    }
  }
  for (const auto& [key, value] : differences) tell(key, value ? &*value : nullptr);
}

void Store::changed_locked() {
  ++generation_;
  unsaved_ = true;
  if (!options_.auto_save) return;
  std::weak_ptr<Store> weak = weak_from_this();
  // Changes 5 and 6 start two timers; the first finds generation 6 and returns, the second saves.
  // The callback must not run inside call_after, because mutex_ is held here and autosave locks
  // it. The weak pointer lets the store be destroyed while a timer is pending.
  timer_->call_after(*options_.auto_save, [weak, generation = generation_] {
    if (auto store = weak.lock()) store->autosave(generation);
  });
}

void Store::autosave(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;  // a later change has its own save coming
  }
  if (auto saved = save(); !saved) logger()->error("failed to save the store: {}", saved.error());
}

Result<void> Store::save() {
  std::lock_guard saving(save_mutex_);
  std::string text;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    text = data_.dump(2);
    generation = generation_;
  }
  // Written without mutex_, so other threads can use the store meanwhile. On failure unsaved_ is
  // left alone, and pending changes remain for a later flush.
  if (auto written = write_store_file(path_, text); !written) return written;
  std::lock_guard lock(mutex_);
  // A change made during the write has raised generation_; clearing the flag then would make flush
  // skip it.
  if (generation == generation_) unsaved_ = false;
  return {};
}

Result<void> Store::flush() {
  {
    std::lock_guard lock(mutex_);
    if (!unsaved_) return {};
  }
  return save();
}

void Store::tell(const std::string& key, const nlohmann::json* value) const {
  if (changed_) changed_(*this, key, value);
}

}  // namespace ambrin::shell
