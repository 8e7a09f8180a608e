#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace ambrin::platform {

// What a child process reports, in the order it happened.
struct ChildEvent {
  enum class Kind { Stderr, Stdout, Error, Terminated };
  Kind kind;
  // A line with the line end that closed it (UTF-8, invalid sequences
  // replaced by U+FFFD), or the facility's error text.
  std::string text;
  // Terminated: the exit code; none when a signal ended the process.
  std::optional<int> exit_code;
};

using EnvEntries = std::vector<std::pair<std::string, std::string>>;

struct ChildCommand {
  std::string program;  // looked up on the program's own PATH when it holds no "/"
  std::vector<std::string> args;
  EnvEntries env;                     // set over the inherited environment
  bool clear_env = false;             // true: `env` replaces the inherited environment
  std::filesystem::path working_dir;  // empty: the program's own
  bool own_group = false;             // true: the child leads a process group of its own
};

namespace detail {
struct EventQueue;
}

// The receiving end of a child's events. The child's output is read on a
// thread of its own whether or not anybody listens; the child is reaped there.
class ChildEvents {
 public:
  explicit ChildEvents(std::shared_ptr<detail::EventQueue> queue);
  // Blocks until the next event; none once the stream has ended.
  std::optional<ChildEvent> next();

 private:
  std::shared_ptr<detail::EventQueue> queue_;
};

struct Child {
  int pid;
  ChildEvents events;
};

// Starts the program with its standard input a pipe that is closed at once
// and its standard output and error read line by line.
Result<Child> spawn_child(const ChildCommand& command);

// The environment a child receives: `base` with `overrides` set over it
// (names compared exactly), or `overrides` alone when `clear` is set.
EnvEntries merge_environment(const EnvEntries& base, const EnvEntries& overrides, bool clear);

// The entries as "NAME=value" texts, as a program receives them.
std::vector<std::string> env_texts(const EnvEntries& env);

// The program's own environment as entries, in the order the process holds them, without the
// variables it set for itself alone (set_for_self): this is what its children get.
EnvEntries own_environment();

}  // namespace ambrin::platform
