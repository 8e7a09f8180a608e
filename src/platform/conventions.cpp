/*
 * Supplies two fixed tables of platform texts and functions, one for Windows and one for Linux,
 * and the POSIX functions that the Linux table points to. Each table is built on first use and
 * handed out by reference, so it stays valid while the program runs. The map helpers depend on the
 * table's case flag, which the comparator carries and which decides what counts as the same
 * variable.
 */
#include "platform/conventions.hpp"

#include "platform/windows/naming.hpp"

namespace ambrin::platform {
namespace {

std::string unquoted(std::string_view word) {
  return std::string(word);
}

}  // namespace

const Conventions& windows_conventions() {
  static const Conventions conventions{
      .split_path_list = windows::split_path_list,
      .join_path_list = windows::join_path_list,
      .env_names_ignore_case = true,
      .path_separator = '\\',
      .shell = "cmd",
      .shell_flag = "/c",
      .command_chain = " & ",
      .quote = unquoted,
      .executable_suffix = ".exe",
      .venv_programs = "Scripts",
      .node_os = "win",
      .node_programs = "",
  };
  return conventions;
}

const Conventions& linux_conventions() {
  static const Conventions conventions{
      .split_path_list = split_colon_path_list,
      .join_path_list = join_colon_path_list,
      .env_names_ignore_case = false,
      .path_separator = '/',
      .shell = "/bin/sh",
      .shell_flag = "-c",
      .command_chain = " ; ",
      .quote = sh_quote,
      .executable_suffix = "",
      .venv_programs = "bin",
      .node_os = "linux",
      .node_programs = "bin",
  };
  return conventions;
}

const Conventions& host_conventions() {
  return linux_conventions();
}

bool EnvNameLess::operator()(const std::string& a, const std::string& b) const {
  return ignore_case ? windows::compare_env_names(a, b) < 0 : a < b;
}

// Assigning through an existing key would keep its old spelling. With case ignored, setting "PATH"
// over "Path" must leave "PATH", so the old entry goes first.
void set_env(EnvMap& env, const std::string& name, std::string value) {
  env.erase(name);
  env.emplace(name, std::move(value));
}

std::vector<std::string> split_colon_path_list(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto cut = list.find(':', start);
    // Empty entries are kept: "a::b" gives "a", "" and "b", and an empty list gives one empty
    // entry. At the last entry `cut` is npos, and substr cuts the oversized count down to the end.
    out.emplace_back(list.substr(start, cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return out;
}

Result<std::string> join_colon_path_list(const std::vector<std::string>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The format has no escape for a colon, so such an entry would come back from a split as two.
    if (entries[i].find(':') != std::string::npos) {
      return err("path segment contains separator `:`");
    }
    if (i > 0) out += ':';
    out += entries[i];
  }
  return out;
}

std::string sh_quote(std::string_view word) {
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
  };
  // An empty word without quotes would vanish from the command line.
  bool needs_quotes = word.empty();
  for (char c : word) needs_quotes = needs_quotes || !plain(c);
  if (!needs_quotes) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

}  // namespace ambrin::platform
