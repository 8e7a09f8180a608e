#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/facility.hpp"
#include "shell/ipc.hpp"
#include "shell/page_channel.hpp"

namespace ambrin::shell {

// The program's command dispatcher: true when it took the invocation over
// (and will answer through the reply), false for an unknown name.
using CommandDispatcher = std::function<bool(const Invocation&, const Reply&)>;

// The page that sent a message.
struct PageCaller {
  std::string window_label;
  std::string page_uri;  // the top frame's address
  PageSink sink;
};

// Carries page messages to facilities and commands and their answers back.
// Every message whose id can be read gets exactly one answer (bridge_message.hpp).
class Bridge {
 public:
  Bridge(const FacilityRegistry& facilities, PermissionCheck permission,
         CommandDispatcher dispatcher);

  void set_permission_check(PermissionCheck permission) { permission_ = std::move(permission); }
  void set_dispatcher(CommandDispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

  // Called on the main thread for each message a page posts.
  void receive(const PageCaller& caller, std::string_view message) const;

 private:
  const FacilityRegistry& facilities_;
  PermissionCheck permission_;
  CommandDispatcher dispatcher_;
};

// Refuses every facility operation until the permission table is supplied.
Result<void> refuse_all(const Invocation& invocation);

}  // namespace ambrin::shell
