#include "platform/restart.hpp"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/child_process.hpp"
#include "platform/file_read.hpp"

namespace ambrin {

Result<ProgramStart> current_program_start() {
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return err("cannot find the running executable: " + ec.message());
  const auto cmdline = read_whole_file("/proc/self/cmdline");
  if (!cmdline || cmdline->empty()) return err("cannot read the program's arguments");
  const std::string& text = *cmdline;
  ProgramStart start{std::move(executable), {}};
  for (size_t begin = 0; begin < text.size();) {
    auto end = text.find('\0', begin);
    if (end == std::string::npos) end = text.size();
    start.args.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return start;
}

Result<void> restart_process(const ProgramStart& start) {
  std::vector<char*> argv;
  for (const auto& arg : start.args) argv.push_back(const_cast<char*>(arg.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(start.executable.c_str()));
  argv.push_back(nullptr);
  // The next run starts from the environment this one was given, without the settings this
  // run made for itself, so that it makes them again as its own.
  auto env = platform::env_texts(platform::own_environment());
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Pipes and sockets of this run (children's output, the web engine's) must not leak
  // into the next one.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execve(start.executable.c_str(), argv.data(), envp.data());
  return err("cannot restart " + start.executable.string() + ": " + std::strerror(errno));
}

}  // namespace ambrin
