#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"

namespace ambrin::shell {

// One facility operation, e.g. "plugin:store|get". Called on the main thread;
// answers through the reply, from any thread, exactly once.
using FacilityOp = std::function<void(const Invocation&, Reply)>;

// Decides whether a page may call a facility operation; an error is the refusal text.
using PermissionCheck = std::function<Result<void>(const Invocation&)>;

// The facility operations the shell offers to pages, by full identifier.
class FacilityRegistry {
 public:
  void add(std::string identifier, FacilityOp op) { ops_[std::move(identifier)] = std::move(op); }
  const FacilityOp* find(std::string_view identifier) const {
    auto it = ops_.find(identifier);
    return it == ops_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, FacilityOp, std::less<>> ops_;
};

}  // namespace ambrin::shell
