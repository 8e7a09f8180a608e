#include "platform/self_environment.hpp"

#include <cstdlib>
#include <mutex>

namespace ambrin::platform {
namespace {

// The environment is one per process, and so is this list of what in it is the program's own.
struct SelfOnly {
  std::mutex mutex;
  std::vector<std::string> names;
};

SelfOnly& self_only() {
  static SelfOnly list;
  return list;
}

}  // namespace

void set_for_self(const std::string& name, const std::string& value) {
  if (std::getenv(name.c_str()) != nullptr) return;
  ::setenv(name.c_str(), value.c_str(), 0);
  auto& list = self_only();
  const std::lock_guard lock(list.mutex);
  list.names.push_back(name);
}

std::vector<std::string> set_for_self_names() {
  auto& list = self_only();
  const std::lock_guard lock(list.mutex);
  return list.names;
}

}  // namespace ambrin::platform
