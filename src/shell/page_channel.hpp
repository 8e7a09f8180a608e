#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"

namespace ambrin::shell {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The channel number of a "__CHANNEL__:<id>" argument: a decimal number in
// the unsigned 32-bit range, optionally preceded by "+".
std::optional<std::uint32_t> parse_channel_ref(std::string_view text);

// Runs a script in one page; callable from any thread, does nothing once the page is gone.
using PageSink = std::function<void(std::string script)>;

// A channel to one page: messages numbered from 0, the end marker with the
// next number when the last handle lets go.
class PageChannel : public Channel {
 public:
  PageChannel(std::uint32_t id, PageSink sink) : id_(id), sink_(std::move(sink)) {}
  ~PageChannel() override;

  std::uint32_t id() const override { return id_; }
  void send(const nlohmann::json& message) override;

 private:
  std::uint32_t id_;
  PageSink sink_;
  std::mutex mutex_;
  std::uint64_t next_ = 0;
};

}  // namespace ambrin::shell
