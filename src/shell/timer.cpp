#include "shell/timer.hpp"

namespace ambrin::shell {

ThreadTimer::ThreadTimer()
    : state_(std::make_shared<State>()), thread_([state = state_] { run(state); }) {}

ThreadTimer::~ThreadTimer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void ThreadTimer::call_after(std::chrono::milliseconds delay, std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->due.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
  }
  state_->wake.notify_all();
}

void ThreadTimer::run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->due.empty()) {
      state->wake.wait(lock);
      continue;
    }
    auto first = state->due.begin();
    if (first->first > std::chrono::steady_clock::now()) {
      state->wake.wait_until(lock, first->first);
      continue;
    }
    auto work = std::move(first->second);
    state->due.erase(first);
    lock.unlock();
    work();
    // What the work captured goes before the lock is taken again: it may hold the last
    // reference to this timer, whose destructor takes the lock.
    work = nullptr;
    lock.lock();
  }
}

}  // namespace ambrin::shell
