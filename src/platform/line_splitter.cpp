/*
 * Buffers bytes until a line is complete, hands it to the sink and keeps the unfinished rest for
 * the next call.
 */
#include "platform/line_splitter.hpp"

namespace ambrin::platform {

void LineSplitter::feed(std::string_view bytes, const Sink& sink) {
  pending_.append(bytes);
  std::size_t start = 0;
  std::size_t i = scanned_;
  while (i < pending_.size()) {
    const char c = pending_[i];
    if (c == '\n') {
      sink(pending_.substr(start, i + 1 - start));
      start = i + 1;
    } else if (c == '\r') {
      // Whether this ends the line depends on the next byte; wait for it.
      if (i + 1 == pending_.size()) break;
      if (pending_[i + 1] != '\n') {
        sink(pending_.substr(start, i + 1 - start));
        start = i + 1;
      }
    }
    ++i;
  }
  pending_.erase(0, start);
  // After "a\r" this is 1, so the return is looked at again when "\nb" arrives, and "a\r\n" goes
  // out whole.
  scanned_ = i - start;
}

void LineSplitter::finish(const Sink& sink) {
  if (!pending_.empty()) sink(std::move(pending_));
  // A moved-from string has no certain content.
  pending_.clear();
  scanned_ = 0;
}

}  // namespace ambrin::platform
