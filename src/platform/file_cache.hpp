#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "util/result.hpp"

namespace ambrin {

// Texts worked out from a file's content (the entry script a package.json names), kept for as
// long as the file stays as it was, so that a file read many times is read again only when it
// may have changed. A file counts as unchanged while the same file (device and inode) has the
// same size, modification time and status-change time. The kernel sets the status-change time
// from its clock at every change and no program can set it, but that clock ticks coarsely: a
// value is kept only when the file's last change lies more than `settle` before `clock`, so that
// any later change shows as another time.
class FileDerivedCache {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  explicit FileDerivedCache(Clock clock, std::chrono::nanoseconds settle = std::chrono::seconds(2));

  // The value for the file at `path`: the kept one while the file is unchanged, otherwise what
  // `derive` gives (it reads the file itself and reports its failures). Failures are not kept.
  Result<std::string> get(const std::string& path,
                          const std::function<Result<std::string>()>& derive);

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  struct Kept {
    Stamp stamp;
    std::string value;
  };

  Clock clock_;
  std::chrono::nanoseconds settle_;
  std::mutex mutex_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace ambrin
