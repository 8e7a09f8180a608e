#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ambrin::platform {

// Cuts a byte stream into lines. A line ends with a line feed (a carriage
// return right before it belongs to the same line) or with a lone carriage
// return; the line keeps the end that closed it.
class LineSplitter {
 public:
  using Sink = std::function<void(std::string line)>;

  void feed(std::string_view bytes, const Sink& sink);
  // End of the stream: whatever is left is the last line, without a line end.
  void finish(const Sink& sink);

 private:
  std::string pending_;
  std::size_t scanned_ = 0;  // bytes of pending_ already looked at
};

}  // namespace ambrin::platform
