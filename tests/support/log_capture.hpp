/*
 * Keeps log records in memory so that a test can check what was logged. The constructor registers
 * a sink with the program's log and the destructor takes it out again; in between, a record that
 * reaches the sink is stored both as a joined line and as bare text. The readers return copies
 * made under the mutex that also guards the writes, so a test may read while another thread logs.
 */
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log.hpp"

namespace ambrin::testing {

// Collects "target|level|message" for every log line while it lives.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()) { log::add_sink(sink_); }
  ~LogCapture() { log::remove_sink(sink_); }
  // A copy would share the sink, and the first of the two to be destroyed would take it out of the
  // log for both.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->lines_mutex);
    return sink_->lines;
  }
  // Only the messages, in order.
  std::vector<std::string> messages() const {
    std::lock_guard lock(sink_->lines_mutex);
    return sink_->messages;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    // Guards both vectors. The mutex inside base_sink is a protected member, which the readers of
    // the outer class cannot reach.
    mutable std::mutex lines_mutex;
    std::vector<std::string> lines;
    std::vector<std::string> messages;
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::string text(msg.payload.data(), msg.payload.size());
      std::string level(spdlog::level::to_string_view(msg.level).data(),
                        spdlog::level::to_string_view(msg.level).size());
      std::lock_guard lock(lines_mutex);
      lines.push_back(std::string(msg.logger_name.data(), msg.logger_name.size()) + "|" + level +
                      "|" + text);
      messages.push_back(text);
    }
    void flush_() override {}
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace ambrin::testing
