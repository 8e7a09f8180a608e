#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/unique_fd.hpp"
#include "util/result.hpp"

namespace ambrin::shell::updater {

// An installed program's `<root>/releases` holds whole program trees; `<root>/current` names
// the one in use. Every install, by the updater or by packaging/install.sh, holds one lock
// while it works: an exclusive flock on the releases folder itself.

// Takes the lock without waiting; an error when another install holds it. Held until the
// answer is destroyed.
Result<UniqueFd> lock_releases(const std::filesystem::path& releases);

// The names of the trees under `releases` that a process of this user executes from, read
// from `proc_root`/<pid>/exe.
std::vector<std::string> running_trees(const std::filesystem::path& releases,
                                       const std::filesystem::path& proc_root = "/proc");

// With the lock held: removes every entry of `<root>/releases` except the trees named in
// `keep`, the tree `current` names and the trees a process of this user executes from.
// Leftovers of killed installs go this way. Removes nothing when `current` cannot be read.
void remove_unused_trees(const std::filesystem::path& root, const std::vector<std::string>& keep);

}  // namespace ambrin::shell::updater
