#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "shell/updater/semver.hpp"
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

// What a new tree must pass before it is switched in.
struct InstallChecks {
  SemVer version;  // the version the release announced; the new program must report it
  std::chrono::milliseconds version_time_limit{std::chrono::seconds(30)};
};

// Unpacks `archive` into a new tree beside the running one, checks that it holds the
// program and its resources at the announced version, then switches `current` to it in one
// rename. Holds the releases folder's lock throughout and answers an error at once when
// another install holds it. Afterwards every tree goes except the new one, the one `current`
// named before and those that a process of this user runs from. On any failure `current` and
// every existing tree stay as they were. Answers the executable to start next.
Result<std::filesystem::path> install_program_tree(const InstalledProgram& program,
                                                   std::string_view archive,
                                                   const InstallChecks& checks);

// Removes what killed installs left under releases/ (see remove_unused_trees), unless an
// install is under way.
void tidy_releases(const InstalledProgram& program);

}  // namespace ambrin::shell::updater
