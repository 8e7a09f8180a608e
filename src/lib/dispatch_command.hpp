#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

#include "core/records.hpp"
#include "shell/ipc.hpp"
#include "util/result.hpp"

namespace ambrin::lib {

// The bodies of the program's commands, supplied by their subsystems. A body
// left empty answers that the command is not available.
struct CommandBodies {
  std::function<std::string(const McpServerMeta& metadata, shell::ChannelPtr channel)> install;
  std::function<std::string(std::string id)> uninstall;
  std::function<std::string()> reload;
  std::function<void()> stop;
  std::function<std::string()> read_servers;
  std::function<Result<shell::CommandAnswer>()> connects;
  std::function<Result<void>(std::string client_id, bool enabled)> change_connect;
  std::function<Result<void>()> open_settings;
};

// What a command task needs of the shell.
struct CommandHost {
  // Runs a task off the main thread.
  std::function<void(std::function<void()>)> spawn;
  // The channel `id` of the page in window `label`.
  std::function<shell::ChannelPtr(const std::string& label, std::uint32_t id)> channel;
};

// Starts the task of a program command and answers through `reply` when it
// ends; false, without a task, for a name that is not exactly one of the
// program's commands. Called on the main thread; never blocks.
bool dispatch_command(std::shared_ptr<const CommandBodies> bodies, const CommandHost& host,
                      const shell::Invocation& invocation, const shell::CommandReply& reply);

}  // namespace ambrin::lib
