/*
 * Starts a child with its output on pipes and turns that output and its end into a queue of
 * events. spawn_child prepares pipes, environment and signal state, then hands the read ends to a
 * Reader on a detached thread. The Reader pushes lines, errors and the exit into the shared
 * EventQueue, reaps the child and closes the queue; ChildEvents::next takes events out on the
 * consumer's side. The queue is the only state the two threads share.
 */
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/line_splitter.hpp"
#include "platform/self_environment.hpp"
#include "platform/unique_fd.hpp"
#include "util/text.hpp"

extern char** environ;

namespace ambrin::platform {

namespace detail {

// Shared by the Reader and ChildEvents, so it lives until both have let go. It has no size limit:
// a slow consumer does not hold up the child, but its unread lines stay in memory.
struct EventQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<ChildEvent> events;
  bool closed = false;

  void push(ChildEvent event) {
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
    }
    ready.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_all();
  }
};

}  // namespace detail

namespace {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

struct Pipe {
  UniqueFd read, write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  // Close-on-exec is set as the pipe is made, leaving no moment in which a program started by
  // another thread could inherit an end and keep the stream open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return err(os_error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// posix_spawn's settings, released on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  // A copy would destroy the same settings twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Only a normal exit has a code: exit(3) gives 3, death by a signal gives nothing.
std::optional<int> exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

// Reads one child's output until both pipes close and the child has ended.
class Reader {
 public:
  Reader(int pid, UniqueFd out, UniqueFd err, std::shared_ptr<detail::EventQueue> queue)
      : pid_(pid), queue_(std::move(queue)) {
    streams_[0] = {std::move(out), ChildEvent::Kind::Stdout, {}};
    streams_[1] = {std::move(err), ChildEvent::Kind::Stderr, {}};
    // The pidfd becomes readable when the child ends, so one poll can wait for output and exit
    // together. If it cannot be opened, the descriptor is invalid and run() falls back to waiting
    // for both pipes to close.
    pidfd_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  }

  void run() {
    // drain reads until nothing is left; on a blocking pipe it would stall there and miss the
    // other stream and the child's end.
    for (auto& s : streams_) ::fcntl(s.fd.get(), F_SETFL, O_NONBLOCK);
    bool reaped = false;
    // Pipes and exit are tracked apart: a grandchild may hold the pipes open after the child has
    // ended, and a child may close its output and run on.
    while (streams_[0].fd.valid() || streams_[1].fd.valid() || (!reaped && pidfd_.valid())) {
      std::array<pollfd, 3> fds{};
      std::size_t n = 0;
      for (auto& s : streams_) fds[n++] = {s.fd.get(), POLLIN, 0};
      // poll skips negative descriptors, so a closed stream or a reaped child keeps its slot, and
      // index 2 stays the pidfd.
      fds[n++] = {reaped ? -1 : pidfd_.get(), POLLIN, 0};
      if (::poll(fds.data(), n, -1) < 0) {
        if (errno == EINTR) continue;
        queue_->push({ChildEvent::Kind::Error, os_error_text(errno), std::nullopt});
        break;
      }
      for (std::size_t k = 0; k < 2; ++k) {
        if (fds[k].revents != 0) drain(streams_[k]);
      }
      if (!reaped && fds[2].revents != 0) {
        // Whatever the child wrote before it ended comes before its end.
        for (auto& s : streams_) drain(s);
        reap();
        reaped = true;
      }
    }
    // Reached unreaped when there is no pidfd or poll failed; waitpid then blocks until the child
    // ends.
    if (!reaped) reap();
    queue_->close();
  }

 private:
  struct Stream {
    UniqueFd fd;
    ChildEvent::Kind kind;
    LineSplitter lines;
  };

  // Reads what is there now; closes the stream at its end.
  void drain(Stream& s) {
    if (!s.fd.valid()) return;
    auto emit = [&](std::string line) { queue_->push({s.kind, utf8_lossy(line), std::nullopt}); };
    char buffer[8192];
    for (;;) {
      const ssize_t got = ::read(s.fd.get(), buffer, sizeof buffer);
      if (got > 0) {
        s.lines.feed(std::string_view(buffer, static_cast<std::size_t>(got)), emit);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // A read error is reported and then treated as the end of the stream; left open, it could
      // wake poll again and again.
      if (got < 0) queue_->push({ChildEvent::Kind::Error, os_error_text(errno), std::nullopt});
      s.lines.finish(emit);
      s.fd.reset();
      return;
    }
  }

  // Must run once per child, since a successful waitpid frees the pid. On failure an Error event
  // takes the place of Terminated.
  void reap() {
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
      queue_->push({ChildEvent::Kind::Error, os_error_text(errno), std::nullopt});
      return;
    }
    queue_->push({ChildEvent::Kind::Terminated, {}, exit_code_of(status)});
  }

  int pid_;
  std::array<Stream, 2> streams_;
  UniqueFd pidfd_;
  std::shared_ptr<detail::EventQueue> queue_;
};

// The pointers refer into `texts`, which must outlive them unchanged. The closing null marks the
// end of the array, as exec expects.
std::vector<char*> as_pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildEvents::ChildEvents(std::shared_ptr<detail::EventQueue> queue) : queue_(std::move(queue)) {}

std::optional<ChildEvent> ChildEvents::next() {
  std::unique_lock lock(queue_->mutex);
  // Events still queued at closing are handed out first; nothing is returned only once the queue
  // is both closed and empty.
  queue_->ready.wait(lock, [&] { return !queue_->events.empty() || queue_->closed; });
  if (queue_->events.empty()) return std::nullopt;
  ChildEvent event = std::move(queue_->events.front());
  queue_->events.pop_front();
  return event;
}

std::vector<std::string> env_texts(const EnvEntries& env) {
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

EnvEntries own_environment() {
  const auto self_only = set_for_self_names();
  EnvEntries out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // The search starts at the second character, so a leading "=" belongs to the name: "=A=b"
    // gives "=A" and "b". Later signs stay in the value, as in "A=b=c".
    const auto eq = text.find('=', text.empty() ? 0 : 1);
    if (eq == std::string_view::npos) continue;
    const auto name = text.substr(0, eq);
    if (std::find(self_only.begin(), self_only.end(), name) != self_only.end()) continue;
    out.emplace_back(std::string(name), std::string(text.substr(eq + 1)));
  }
  return out;
}

// A repeated name keeps its first position and takes the last value: A=1, B=2 overridden by A=3,
// C=4 gives A=3, B=2, C=4. With `clear` the base is left out.
EnvEntries merge_environment(const EnvEntries& base, const EnvEntries& overrides, bool clear) {
  EnvEntries out;
  std::unordered_map<std::string, std::size_t> index;
  auto set = [&](const std::string& name, const std::string& value) {
    auto [it, added] = index.try_emplace(name, out.size());
    if (added) {
      out.emplace_back(name, value);
    } else {
      out[it->second].second = value;
    }
  };
  if (!clear) {
    for (const auto& [name, value] : base) set(name, value);
  }
  for (const auto& [name, value] : overrides) set(name, value);
  return out;
}

Result<Child> spawn_child(const ChildCommand& command) {
  auto in = make_pipe();
  if (!in) return in.error_value();
  auto out = make_pipe();
  if (!out) return out.error_value();
  auto errp = make_pipe();
  if (!errp) return errp.error_value();

  SpawnSetup setup;
  // File actions run in the order they are added, so the pipe ends must be copied to 0, 1 and 2
  // before everything above 2 is closed.
  posix_spawn_file_actions_adddup2(&setup.actions, in->read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, out->write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, errp->write.get(), STDERR_FILENO);
  // No descriptor of this program reaches the child, whatever its flags.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  const std::string cwd = command.working_dir.string();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, cwd.c_str());

  // The child starts with no blocked signals and default handlers.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (command.own_group) {
    // Group 0 makes the child the leader of a new group whose id is its own pid.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&setup.attr, flags);

  std::vector<std::string> argv_texts;
  argv_texts.push_back(command.program);
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  auto argv = as_pointers(argv_texts);
  auto entries = env_texts(merge_environment(own_environment(), command.env, command.clear_env));
  auto envp = as_pointers(entries);

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, command.program.c_str(), &setup.actions, &setup.attr,
                                argv.data(), envp.data());
  // posix_spawnp returns the error number itself rather than setting errno.
  if (rc != 0) return err(os_error_text(rc));

  // The child has its ends; input is closed at once so it reads end of input.
  in->read.reset();
  in->write.reset();
  // While this program held a write end, the Reader would not see end of file, even after the
  // child had gone.
  out->write.reset();
  errp->write.reset();

  auto queue = std::make_shared<detail::EventQueue>();
  auto reader = std::make_shared<Reader>(pid, std::move(out->read), std::move(errp->read), queue);
  try {
    // The lambda's shared pointer keeps the Reader alive on the detached thread, so the child is
    // still read and reaped if the caller drops the returned Child.
    std::thread([reader] { reader->run(); }).detach();
  } catch (const std::system_error& e) {
    // Nobody could read or reap it: end it here.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return err(e.what());
  }
  return Child{pid, ChildEvents(queue)};
}

}  // namespace ambrin::platform
