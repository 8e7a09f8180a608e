#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace ambrin::shell::updater {

// An installed program lives in one folder (see packaging/install.sh):
//
//   <root>/releases/<tree>   one whole program: the executable and the resources beside it
//   <root>/current           a symbolic link to releases/<tree>, the tree in use
//
// so that one rename of a new link swaps every file of the program at once.
struct InstalledProgram {
  std::filesystem::path root;
  std::filesystem::path running_tree;  // the tree the running executable lies in
  std::filesystem::path executable_name;
};

// The install that holds `executable` (the running program's file, links resolved), or
// an error when the program was not installed in that form (a build tree, for example).
Result<InstalledProgram> find_installed_program(const std::filesystem::path& executable);

// Unpacks a gzip-compressed tar archive whose entries lie in one top folder into
// `destination`, without that folder. Entries with absolute paths or ".." are refused.
Result<void> unpack_archive(std::string_view archive, const std::filesystem::path& destination);

// Unpacks `archive` into a new tree beside the running one, checks that it holds the
// program and its resources, then switches `current` to it in one rename. Trees other
// than the new and the running one are removed. On any failure `current` and every
// existing tree stay as they were. Answers the executable to start next.
Result<std::filesystem::path> install_program_tree(const InstalledProgram& program,
                                                   std::string_view archive);

}  // namespace ambrin::shell::updater
