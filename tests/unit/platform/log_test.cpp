/*
 * Checks three limits of the logging code: clip_message shortens one text, a logger applies the
 * same cut to what reaches a sink, and the file sink bounds the size and number of its files.
 * Sinks are added for loggers in general, so the file test takes its own out again when done.
 */
#include "platform/log.hpp"

#include <gtest/gtest.h>

#include "platform/log_line.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::log {
namespace {

namespace fs = std::filesystem;

TEST(ClipMessage, CutsALongMessageAtACharactersEdgeAndSaysHowLongItWas) {
  struct Case {
    std::string message;
    std::size_t max;
    // Holds nullopt when the message fits, so 8 bytes at a bound of 8 are left alone.
    std::optional<std::string> clipped;
  } cases[] = {
      {"short", 8, std::nullopt},
      {"12345678", 8, std::nullopt},
      {"123456789", 8, "12345678 [cut, 9 bytes in all]"},
      // The line end that a logged output line carries stays at its end.
      {"stderr: 0123456789\n", 10, "stderr: 01 [cut, 19 bytes in all]\n"},
      {"stderr: 0123456789\r\n", 10, "stderr: 01 [cut, 20 bytes in all]\r\n"},
      // "é" is two bytes: a bound that falls inside it leaves it out whole.
      {"a\xC3\xA9\xC3\xA9", 2, "a [cut, 5 bytes in all]"},
      {"a\xC3\xA9\xC3\xA9", 3, "a\xC3\xA9 [cut, 5 bytes in all]"},
      // A three-byte character with the bound after its first and second byte.
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC [cut, 6 bytes in all]"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC [cut, 6 bytes in all]"},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_message(c.message, c.max), c.clipped) << c.message;
}

TEST(Log, EveryLoggerCutsALongMessageForEverySink) {
  testing::LogCapture capture;
  const std::string line = std::string(3 * max_message_bytes, 'x') + "\n";
  get("ambrin_client_lib::mcp::gateway")->info("stderr: {}", line);

  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  const auto& message = messages.front();
  const std::string note =
      " [cut, " + std::to_string(line.size() + std::string("stderr: ").size()) + " bytes in all]\n";
  // The prefix "stderr: " takes 8 bytes of the bound, which leaves max_message_bytes - 8 for the
  // x's; the note comes on top of the bound.
  EXPECT_EQ(message, "stderr: " + std::string(max_message_bytes - 8, 'x') + note);
}

TEST(Log, TheLogFileTurnsOverAtItsBoundKeepingAFewOldFiles) {
  testing::ScratchDir temp;
  auto sink = log_file_sink(temp.path(), "Test.log", {.max_bytes = 2000, .old_files = 2});
  add_sink(sink);
  auto logger = get("log_test");
  // Each line has 60 dashes, so 200 lines exceed 12000 bytes, more than three files of 2000 can
  // hold, and the oldest text must be dropped.
  for (int i = 0; i < 200; ++i) logger->info("line {} {}", i, std::string(60, '-'));
  remove_sink(sink);
  sink.reset();

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    names.push_back(entry.path().filename().string());
    EXPECT_LE(fs::file_size(entry.path()), 2000u) << names.back();
  }
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Test.1.log", "Test.2.log", "Test.log"}));
  EXPECT_NE(testing::read_file(temp.path() / "Test.log").find("line 199 "), std::string::npos);
}

}  // namespace
}  // namespace ambrin::log
