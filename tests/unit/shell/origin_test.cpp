#include "shell/origin.hpp"

#include <gtest/gtest.h>

#include "shell/page_channel.hpp"

namespace ambrin::shell {
namespace {

TEST(Origin, OfAbsoluteUris) {
  EXPECT_EQ(origin_of("ambrin://localhost/index.html"), "ambrin://localhost");
  EXPECT_EQ(origin_of("AMBRIN://LocalHost"), "ambrin://localhost");
  EXPECT_EQ(origin_of("ambrin://localhost?x"), "ambrin://localhost");
  EXPECT_EQ(origin_of("http://127.0.0.1:1598/sse"), "http://127.0.0.1:1598");
  EXPECT_EQ(origin_of("ambrin://evil@localhost/"), "ambrin://localhost");
  EXPECT_EQ(origin_of("ambrin://localhost.evil.com/"), "ambrin://localhost.evil.com");
  EXPECT_EQ(origin_of("about:blank"), "");
  EXPECT_EQ(origin_of("data:text/html,hi"), "");
  EXPECT_EQ(origin_of(""), "");
}

TEST(Origin, TopFrameNeverLeavesTheLocalOrigin) {
  EXPECT_EQ(decide_navigation("ambrin://localhost/settings/general"), Navigation::Allow);
  EXPECT_EQ(decide_navigation("https://example.com/"), Navigation::OpenExternally);
  EXPECT_EQ(decide_navigation("HTTP://example.com"), Navigation::OpenExternally);
  EXPECT_EQ(decide_navigation("ambrin://other/"), Navigation::Refuse);
  EXPECT_EQ(decide_navigation("file:///etc/passwd"), Navigation::Refuse);
  EXPECT_EQ(decide_navigation("data:text/html,<script>1</script>"), Navigation::Refuse);
  EXPECT_EQ(decide_navigation("javascript:alert(1)"), Navigation::Refuse);
  EXPECT_EQ(decide_navigation("about:blank"), Navigation::Refuse);
}

TEST(ChannelRef, ParsesUnsigned32BitIds) {
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:12"), 12u);
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:+12"), 12u);
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:007"), 7u);
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:4294967295"), 4294967295u);
  for (const char* bad : {"__CHANNEL__:4294967296", "__CHANNEL__:", "__CHANNEL__:-1",
                          "__CHANNEL__:+", "__CHANNEL__:++1", "__CHANNEL__: 1", "__CHANNEL__:1 ",
                          "__channel__:1", "abc", "__CHANNEL__:1.0"}) {
    EXPECT_FALSE(parse_channel_ref(bad)) << bad;
  }
}

}  // namespace
}  // namespace ambrin::shell
