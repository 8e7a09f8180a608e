/*
 * Feeds text to a LineSplitter in chunks and checks that the lines coming out depend on the text,
 * each keeping its own terminator, and not on where the chunks were cut.
 */
#include "platform/line_splitter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ambrin::platform {
namespace {

std::vector<std::string> split(const std::vector<std::string>& chunks) {
  std::vector<std::string> lines;
  LineSplitter splitter;
  auto sink = [&](std::string line) { lines.push_back(std::move(line)); };
  for (const auto& chunk : chunks) splitter.feed(chunk, sink);
  // Hands out what is still held: a last line without an end, or one whose carriage return was
  // waiting for a possible line feed.
  splitter.finish(sink);
  return lines;
}

TEST(LineSplitter, LinesKeepTheEndThatClosedThem) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  } cases[] = {
      {{"a\nb\n"}, {"a\n", "b\n"}},
      {{"a\r\nb"}, {"a\r\n", "b"}},
      {{"10%\r20%\rdone\n"}, {"10%\r", "20%\r", "done\n"}},
      // A carriage return at the end of a chunk waits for the next byte.
      {{"a\r", "\nb\r", "c"}, {"a\r\n", "b\r", "c"}},
      {{"par", "tial", " line\n"}, {"partial line\n"}},
      {{"\n\n"}, {"\n", "\n"}},
      {{"last\r"}, {"last\r"}},
      {{""}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.chunks), c.lines);
}

}  // namespace
}  // namespace ambrin::platform
