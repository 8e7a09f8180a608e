/*
 * Runs the install and uninstall commands against a scratch runtime home whose npm is a small
 * script, and checks the messages sent over the channel and the package folder on disk.
 */
#include "mcp/api.hpp"

#include <gtest/gtest.h>

#include "mcp/gateway_paths.hpp"
#include "support/runtime_home.hpp"

namespace ambrin::mcp {
namespace {

// Keeps what the command sends, as the page would receive it.
struct RecordingChannel : shell::Channel {
  std::vector<nlohmann::json> messages;
  std::uint32_t id() const override { return 7; }
  void send(const nlohmann::json& message) override { messages.push_back(message); }
};

TEST(InstallCommand, SendsTheInstallersLinesAsTextsOverTheChannel) {
  testing::RuntimeHome home;
  // The script prints its fourth argument, so the first message matches only while the package
  // name is passed in that position.
  testing::write_script(home.node_dir() / "npm", "echo \"installing $4\"");
  McpServerMeta metadata;
  metadata.id = "memory";
  metadata.type = "javascript";
  metadata.package = "@modelcontextprotocol/server-memory";
  auto channel = std::make_shared<RecordingChannel>();
  EXPECT_EQ(install(home.context, metadata, channel), "installed");
  // Each message is a plain JSON string; the output line keeps its newline, and the exit status
  // follows as the last text.
  EXPECT_EQ(channel->messages, (std::vector<nlohmann::json>{
                                   "installing @modelcontextprotocol/server-memory\n", "exit: 0"}));
  EXPECT_TRUE(std::filesystem::exists(package_cache_dir(home.paths()) / "memory"));
  EXPECT_EQ(uninstall(home.context, "memory"), "uninstalled");
  EXPECT_FALSE(std::filesystem::exists(package_cache_dir(home.paths()) / "memory"));
}

}  // namespace
}  // namespace ambrin::mcp
