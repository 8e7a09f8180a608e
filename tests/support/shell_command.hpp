#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

namespace ambrin::testing {

struct CommandRun {
  std::string output;
  // None when the command did not end by itself (a signal) or could not start.
  std::optional<int> exit_code;
};

// Runs `command` with /bin/sh and collects its standard output.
inline CommandRun run_shell_command(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace ambrin::testing
