#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ambrin::platform {

// What differs between the platforms in the texts the program builds for
// child processes: command interpreter, path lists, file names. Builders take
// these as a parameter so the Windows forms are built and tested here too.
struct Conventions {
  std::vector<std::string> (*split_path_list)(std::string_view list);
  Result<std::string> (*join_path_list)(const std::vector<std::string>& entries);
  bool env_names_ignore_case;
  char path_separator;             // between path parts inside texts
  std::string_view shell;          // the command interpreter
  std::string_view shell_flag;     // runs the one text that follows
  std::string_view command_chain;  // runs the next command whatever the first's outcome
  std::string (*quote)(std::string_view word);  // makes one word of a text for `shell`
  std::string_view executable_suffix;
  std::string_view venv_programs;  // folder of a virtual environment's programs
  std::string_view node_os;        // in Node.js's runtime folder name
  std::string_view node_programs;  // sub-folder of that folder holding node, npm and npx
};

const Conventions& windows_conventions();
const Conventions& linux_conventions();
// The platform this program runs on.
const Conventions& host_conventions();

// Compares variable names as the conventions say, for maps of environments.
struct EnvNameLess {
  bool ignore_case = false;
  bool operator()(const std::string& a, const std::string& b) const;
};
using EnvMap = std::map<std::string, std::string, EnvNameLess>;

inline EnvMap make_env_map(const Conventions& conventions) {
  return EnvMap(EnvNameLess{conventions.env_names_ignore_case});
}

// Sets a variable under exactly this name, replacing one of the same name in
// any case where names ignore case.
void set_env(EnvMap& env, const std::string& name, std::string value);

// POSIX forms.
std::vector<std::string> split_colon_path_list(std::string_view list);
Result<std::string> join_colon_path_list(const std::vector<std::string>& entries);
// The word unchanged when /bin/sh reads it as itself, else in single quotes.
std::string sh_quote(std::string_view word);

}  // namespace ambrin::platform
