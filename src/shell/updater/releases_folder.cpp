/*
 * Locks an install's releases folder and clears out trees no longer needed. The lock lives in the
 * descriptor handed to the caller, who keeps it while the cleanup runs. The cleanup gathers the
 * names to keep from the caller, the `current` link and the running processes, then deletes the
 * other entries.
 */
#include "shell/updater/releases_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ambrin::shell::updater {
namespace {

namespace fs = std::filesystem;

// Tells the process folders of /proc from its other entries, such as "self" or "meminfo".
bool is_pid(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first folder of `path` below `folder`, or empty when it does not lie below it.
std::string tree_below(const fs::path& folder, const fs::path& path) {
  // Compares text without touching the disk: below /a/releases, /a/releases/t1/app gives "t1",
  // while /a/other becomes "../other" and gives an empty name.
  const fs::path inner = path.lexically_relative(folder);
  if (inner.empty() || *inner.begin() == ".." || *inner.begin() == ".") return {};
  return inner.begin()->string();
}

}  // namespace

Result<UniqueFd> lock_releases(const fs::path& releases) {
  // Close-on-exec matters for the lock: a program started meanwhile would inherit the descriptor
  // and keep the flock after this one is closed.
  UniqueFd folder(::open(releases.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    return err("cannot open " + releases.string() + ": " + std::strerror(errno));
  }
  if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return err("another install of the program is under way; try again once it has finished");
    }
    return err("cannot lock " + releases.string() + ": " + std::strerror(errno));
  }
  return folder;
}

std::vector<std::string> running_trees(const fs::path& releases, const fs::path& proc_root) {
  std::error_code ec;
  // The exe links in /proc hold resolved paths, so a releases path that goes through a symbolic
  // link would match none of them.
  const fs::path folder = fs::weakly_canonical(releases, ec);
  std::vector<std::string> trees;
  for (const auto& entry : fs::directory_iterator(proc_root, ec)) {
    if (!is_pid(entry.path().filename().string())) continue;
    struct stat owner {};
    // A process that ended since the listing fails here and is skipped.
    if (::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) continue;
    std::error_code read_error;
    std::string exe = fs::read_symlink(entry.path() / "exe", read_error).string();
    if (read_error) continue;
    // A file removed while it runs: its tree may still hold the rest of the program.
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    std::string tree = tree_below(folder, exe);
    if (!tree.empty() && std::find(trees.begin(), trees.end(), tree) == trees.end()) {
      trees.push_back(std::move(tree));
    }
  }
  return trees;
}

void remove_unused_trees(const fs::path& root, const std::vector<std::string>& keep) {
  const fs::path releases = root / "releases";
  std::error_code ec;
  const fs::path current = fs::read_symlink(root / "current", ec);
  // Without knowing the tree in use nothing is safe to remove.
  if (ec) return;
  std::vector<std::string> kept = keep;
  // A relative link such as "releases/t2" is joined to the root and gives "t2"; an absolute one
  // replaces the root in the join.
  kept.push_back(tree_below(releases, (root / current).lexically_normal()));
  for (auto& tree : running_trees(releases)) kept.push_back(std::move(tree));

  // Collected first, so that the folder does not change while it is being listed.
  std::vector<fs::path> unused;
  for (const auto& entry : fs::directory_iterator(releases, ec)) {
    const std::string name = entry.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) unused.push_back(entry.path());
  }
  for (const auto& path : unused) fs::remove_all(path, ec);
}

}  // namespace ambrin::shell::updater
