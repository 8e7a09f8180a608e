/*
 * Installs a new version of the program beside the running one and switches to it by replacing a
 * symbolic link. Each version is a folder under `releases`, and the link `current` names the one
 * to start. install_program_tree takes the lock on the releases, unpacks the archive into a fresh
 * folder, checks the program and its version, flushes the files to disk and only then moves the
 * link. Until that move a failure removes the new folder and leaves `current` as it was. Old
 * folders are cleared after a switch or by tidy_releases.
 */
#include "shell/updater/program_tree.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shell/updater/program_version.hpp"
#include "shell/updater/releases_folder.hpp"

namespace ambrin::shell::updater {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCurrent = "current";
constexpr const char* kReleases = "releases";

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};

Error archive_error(archive* a, const std::string& what) {
  const char* text = archive_error_string(a);
  return err("cannot unpack the update: " + what + (text ? ": " + std::string(text) : ""));
}

// Reads errno, so it must be called before anything else can change it.
Error system_error(const std::string& what, const fs::path& path) {
  return err(what + " " + path.string() + ": " + std::strerror(errno));
}

// The entry's path inside the top folder; empty for the top folder itself.
Result<fs::path> inner_path(const char* name) {
  // Normalising folds inner dots first: "app/bin/../x" becomes "app/x" and is accepted as "x",
  // while "app/../../x" becomes "../x" and is refused below.
  fs::path path = name ? fs::path(name).lexically_normal() : fs::path();
  if (path.empty() || path.is_absolute()) {
    return err("cannot unpack the update: the entry `" + std::string(name ? name : "") +
               "` lies outside its folder");
  }
  fs::path inner;
  bool top = true;
  for (const auto& piece : path) {
    if (piece == "..") {
      return err("cannot unpack the update: the entry `" + std::string(name) +
                 "` lies outside its folder");
    }
    if (top) {
      top = false;
      continue;
    }
    // A folder entry such as "app/bin/" ends in an empty piece; skipping it gives plain "bin".
    if (!piece.empty()) inner /= piece;
  }
  return inner;
}

// Removes a new tree unless it has been switched in.
class NewTree {
 public:
  explicit NewTree(fs::path path) : path_(std::move(path)) {}
  NewTree(const NewTree&) = delete;
  NewTree& operator=(const NewTree&) = delete;
  ~NewTree() {
    if (kept_) return;
    // A destructor has nobody to report to, so a failed removal is ignored and the folder stays
    // behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

Result<fs::path> make_tree_folder(const fs::path& releases) {
  std::string pattern = (releases / "tree.XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with a
  // terminating zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return system_error("cannot create a folder in", releases);
  fs::path tree = name.data();
  std::error_code ec;
  // mkdtemp creates the folder for its owner alone; this lets other accounts read and enter it.
  fs::permissions(tree, fs::perms(0755), ec);
  return tree;
}

// `whole`: every file of the folder's file system, else the folder's own entries.
void sync_folder(const fs::path& folder, bool whole = false) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  // Flushing is best effort: a folder that cannot be opened is skipped without an error.
  if (fd < 0) return;
  whole ? ::syncfs(fd) : ::fsync(fd);
  ::close(fd);
}

// Points `current` at the tree: a new link beside it is renamed over it.
Result<void> switch_current(const fs::path& root, const fs::path& tree) {
  const fs::path link = root / kCurrent;
  const fs::path staged = root / (std::string(kCurrent) + ".new");
  std::error_code ec;
  // A link left by an interrupted switch would make create_symlink fail. An error from this
  // removal is overwritten by the next call, which reports what matters.
  fs::remove(staged, ec);
  // The target is relative, for example "releases/tree.Ab12Cd", so the link stays valid when the
  // root folder is moved.
  fs::create_symlink(fs::path(kReleases) / tree.filename(), staged, ec);
  if (ec) return err("cannot create the link " + staged.string() + ": " + ec.message());
  // rename replaces the old link in one step, so anyone starting the program finds either the old
  // tree or the new one, never a missing link.
  if (::rename(staged.c_str(), link.c_str()) != 0) {
    // The error is built before the clean-up, which could change errno.
    auto failure = system_error("cannot switch", link);
    fs::remove(staged, ec);
    return failure;
  }
  sync_folder(root);
  return {};
}

// The tree that the link `current` names, or empty.
std::string current_tree(const fs::path& root) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(root / kCurrent, ec);
  return ec ? std::string() : target.filename().string();
}

}  // namespace

Result<InstalledProgram> find_installed_program(const fs::path& executable) {
  std::error_code ec;
  // Resolving links turns root/current/app into root/releases/tree.Ab12Cd/app. The tree is then
  // the file's parent and the root lies two levels above the tree; a program outside this layout
  // is refused.
  const fs::path file = fs::canonical(executable, ec);
  if (ec) return err("cannot find the program " + executable.string() + ": " + ec.message());
  const fs::path tree = file.parent_path();
  const fs::path root = tree.parent_path().parent_path();
  if (tree.parent_path().filename() != kReleases || !fs::is_symlink(root / kCurrent, ec)) {
    return err("the program in " + tree.string() +
               " was not installed from its package and cannot update itself");
  }
  return InstalledProgram{root, tree, file.filename()};
}

Result<void> unpack_archive(std::string_view bytes, const fs::path& destination) {
  std::unique_ptr<archive, ReadFree> reader(archive_read_new());
  std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
  if (!reader || !writer) return err("cannot unpack the update: out of memory");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // Modes and times are restored from the archive. The two secure options make libarchive refuse
  // to write through symbolic links or along paths with "..", as a second guard beside inner_path.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return archive_error(reader.get(), "not a gzip-compressed tar archive");
  }
  archive_entry* entry = nullptr;
  int status;
  while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    auto inner = inner_path(archive_entry_pathname(entry));
    if (!inner) return inner.error_value();
    // The archive's top folder has no counterpart on disk, because `destination` takes its place.
    if (inner->empty()) continue;
    archive_entry_set_pathname(entry, (destination / *inner).c_str());
    // A hard link names its target by its path in the archive, so it needs the same check and the
    // same move into `destination` as the entry itself.
    if (const char* target = archive_entry_hardlink(entry)) {
      auto linked = inner_path(target);
      if (!linked) return linked.error_value();
      archive_entry_set_hardlink(entry, (destination / *linked).c_str());
    }
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return archive_error(writer.get(), inner->string());
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int read;
    while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
        return archive_error(writer.get(), inner->string());
      }
    }
    // The loop ends on any status but OK, and only the end of the entry's data counts as success;
    // a truncated file stops the unpacking here.
    if (read != ARCHIVE_EOF) return archive_error(reader.get(), inner->string());
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return archive_error(writer.get(), inner->string());
    }
  }
  if (status != ARCHIVE_EOF) return archive_error(reader.get(), "the archive is damaged");
  // Closed explicitly because the deleter would discard the result, and libarchive leaves some
  // work, such as final folder modes and times, until the close.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return archive_error(writer.get(), "cannot finish writing");
  }
  return {};
}

Result<fs::path> install_program_tree(const InstalledProgram& program, std::string_view archive,
                                      const InstallChecks& checks) {
  const fs::path releases = program.root / kReleases;
  auto lock = lock_releases(releases);
  if (!lock) return lock.error_value();
  // Read before the switch, since afterwards the link names the new tree.
  const std::string previous = current_tree(program.root);
  auto folder = make_tree_folder(releases);
  if (!folder) return folder.error_value();
  // Declared after the lock and so destroyed before it: a failed tree is removed while the lock is
  // still held.
  NewTree tree(*folder);
  if (auto unpacked = unpack_archive(archive, tree.path()); !unpacked)
    return unpacked.error_value();

  std::error_code ec;
  const fs::path executable = tree.path() / program.executable_name;
  const bool runnable =
      fs::is_regular_file(executable, ec) && ::access(executable.c_str(), X_OK) == 0;
  if (!runnable || !fs::is_regular_file(tree.path() / "resources" / "versions.json", ec)) {
    return err("the update does not hold the program " + program.executable_name.string() +
               " and its resources");
  }
  auto version = program_version(executable, checks.version_time_limit);
  if (!version) return err("the update's program cannot be checked: " + version.error());
  if (compare(*version, checks.version) != 0) {
    return err("the update holds version " + version->text() + " of the program, not " +
               checks.version.text() + " as announced");
  }
  sync_folder(tree.path(), true);  // the new files reach the disk before the link names them
  if (auto switched = switch_current(program.root, tree.path()); !switched) {
    return switched.error_value();
  }
  // From here on `current` names this tree, so it must outlive the guard.
  tree.keep();
  // The running tree can differ from the previous one. If the program runs from A, has already
  // installed B and now installs C, then A, B and C are all listed to be kept.
  remove_unused_trees(program.root, {tree.path().filename().string(), previous,
                                     program.running_tree.filename().string()});
  // The path goes through the link rather than the tree, so it still leads to the program after
  // later switches.
  return program.root / kCurrent / program.executable_name;
}

void tidy_releases(const InstalledProgram& program) {
  auto lock = lock_releases(program.root / kReleases);
  // Tidying is optional: without the lock nothing is removed, and the old trees wait for a later
  // call.
  if (!lock) return;
  remove_unused_trees(program.root, {program.running_tree.filename().string()});
}

}  // namespace ambrin::shell::updater
