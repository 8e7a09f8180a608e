/*
 * Keeps derived texts in memory by path and compares a fresh stat of the file with the stored
 * stamp on each request. On a mismatch it derives the value anew and stores it only if derivation
 * succeeded and the file has been quiet long enough. One mutex guards the map.
 */
#include "platform/file_cache.hpp"

#include <sys/stat.h>

namespace ambrin {
namespace {

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::chrono::system_clock::time_point time_of(const timespec& time) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

}  // namespace

bool FileDerivedCache::Stamp::operator==(const Stamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         same_time(modified, other.modified) && same_time(changed, other.changed);
}

FileDerivedCache::FileDerivedCache(Clock clock, std::chrono::nanoseconds settle)
    : clock_(std::move(clock)), settle_(settle) {}

Result<std::string> FileDerivedCache::get(const std::string& path,
                                          const std::function<Result<std::string>()>& derive) {
  struct stat status {};
  // A file that cannot be examined has no stamp to compare, so its entry is dropped and `derive`
  // reports what is wrong.
  if (::stat(path.c_str(), &status) != 0) {
    std::lock_guard lock(mutex_);
    kept_.erase(path);
    return derive();
  }
  const Stamp stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
  {
    std::lock_guard lock(mutex_);
    if (auto found = kept_.find(path); found != kept_.end() && found->second.stamp == stamp) {
      return found->second.value;
    }
  }
  // Taken before the file is read: should it change meanwhile, the stamp no longer matches it
  // and the next call reads it again.
  auto value = derive();
  // The lock was free during the derivation above, so two threads may derive the same path at
  // once; the later one to get here decides what is kept.
  std::lock_guard lock(mutex_);
  // With a settle time of 2 s, a file changed at second 10 is not kept at 11.5 but is at 12.5.
  // Otherwise any older entry is erased, as its stamp no longer matched.
  if (value && time_of(stamp.changed) + settle_ < clock_()) {
    kept_.insert_or_assign(path, Kept{stamp, *value});
  } else {
    kept_.erase(path);
  }
  return value;
}

}  // namespace ambrin
