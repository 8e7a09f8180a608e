/*
 * Checks connecting and disconnecting clients through change_connect, the refresh of their entries
 * through refresh_client_entries, and the JSON list from connects. The fixture supplies a
 * temporary home and three gateway callbacks that log their calls, so the tests can tell both what
 * was written and what was asked for, in which order. Stdio clients need all three callbacks, in
 * the order config, install, runtime; the SSE client needs none. Client files are compared byte
 * for byte, which also shows when a file was left alone.
 */
#include "integration/api.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_home.hpp"
#include "support/log_capture.hpp"

namespace ambrin::integration {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::put_file;

// Gateway files and runtime under the test's home; records the order of the calls.
class ChangeConnectTest : public ::testing::Test {
 protected:
  // The callbacks return paths without creating the files, so nothing is really installed. They
  // capture this and read the flags when called: setting versions_broken_ after gateway() still
  // takes effect, and the result must not outlive the fixture.
  GatewayLaunch gateway() {
    return GatewayLaunch{[this] {
                           calls_.push_back("config");
                           return home_.paths().app_data() / "mcp-proxy" / "config.json";
                         },
                         [this] {
                           calls_.push_back("install");
                           // Nothing of the client's entry is written before the install has ended.
                           written_before_install_ = fs::exists(home_.claude_file());
                           return home_.paths().app_data() / "mcp-gateway" / "dist" / "index.js";
                         },
                         [this]() -> Result<fs::path> {
                           // Recorded before the failure is returned, so a failed attempt counts
                           // as a call too.
                           calls_.push_back("runtime");
                           if (versions_broken_) return err("Failed to read versions.json: gone");
                           return home_.paths().resources() / "node" / "node-v20.0.0-linux-x64" /
                                  "bin";
                         }};
  }
  Result<void> change(const std::string& id, bool enabled) {
    return change_connect(home_.paths(), gateway(), id, enabled);
  }

  testing::ClientHome home_;
  std::vector<std::string> calls_;
  // Overwritten by each install call. Look at it after the first connect, because on a later one
  // the client's file already exists and the flag would turn true.
  bool written_before_install_ = false;
  bool versions_broken_ = false;
};

TEST_F(ChangeConnectTest, UnknownRuntimeFolderIsAnErrorAndNothingIsWritten) {
  // With the client's folder in place, the write itself could succeed, so the error and the absent
  // file can be put down to the runtime callback.
  fs::create_directories(home_.claude_file().parent_path());
  versions_broken_ = true;
  auto result = change("claude", true);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to read versions.json: gone");
  EXPECT_FALSE(fs::exists(home_.claude_file()));
}

TEST_F(ChangeConnectTest, UnknownClientIsAnErrorAndNothingHappens) {
  testing::LogCapture capture;
  // Ids must match exactly: a capital letter or a trailing blank is enough to miss.
  for (const std::string id : {"", "Cursor", "claude ", "vscode"}) {
    auto result = change(id, true);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Client " + id + " not found");
  }
  // The empty id leaves two blanks in the message, one from each side of the join.
  EXPECT_EQ(change("", false).error(), "Client  not found");
  // The id is looked up before anything else happens, so not even the change_connect line is
  // logged.
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ChangeConnectTest, StdioClientGetsNodeWithEntryScriptAndConfiguration) {
  fs::create_directories(home_.claude_dir());
  testing::LogCapture capture;
  ASSERT_TRUE(change("claude", true).ok());
  EXPECT_EQ(calls_, (std::vector<std::string>{"config", "install", "runtime"}));
  EXPECT_FALSE(written_before_install_);
  // The layout is part of the check: two-space indent, args sorted before command, and no newline
  // at the end. Paths are put in unescaped, which holds as long as the home path has no quote or
  // backslash.
  const std::string expected =
      "{\n"
      "  \"mcpServers\": {\n"
      "    \"ambrin\": {\n"
      "      \"args\": [\n"
      "        \"" +
      (home_.paths().app_data() / "mcp-gateway/dist/index.js").string() +
      "\",\n"
      "        \"" +
      (home_.paths().app_data() / "mcp-proxy/config.json").string() +
      "\"\n"
      "      ],\n"
      "      \"command\": \"" +
      (home_.paths().resources() / "node/node-v20.0.0-linux-x64/bin/node").string() +
      "\"\n"
      "    }\n"
      "  }\n"
      "}";
  EXPECT_EQ(file_bytes(home_.claude_file()), expected);
  // Each line reads logger, level, message, joined by bars. The client's folder is logged after
  // the request itself.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "ambrin_client_lib::integration::api|info|change_connect: claude, true",
                "ambrin_client_lib::integration::apps|info|app_data_dir: \"" +
                    home_.claude_dir().string() + "\""}));

  // Connecting again is idempotent: the entry is replaced by an equal one and the bytes stay the
  // same.
  ASSERT_TRUE(change("claude", true).ok());
  EXPECT_EQ(file_bytes(home_.claude_file()), expected);

  fs::create_directories(home_.windsurf_dir());
  // The second stdio client gets the same content in its own file.
  ASSERT_TRUE(change("windsurf", true).ok());
  EXPECT_EQ(file_bytes(home_.windsurf_file()), expected);
}

TEST_F(ChangeConnectTest, SseClientGetsTheGatewayUrlWithoutTouchingTheGateway) {
  fs::create_directories(home_.cursor_dir());
  ASSERT_TRUE(change("cursor", true).ok());
  EXPECT_EQ(file_bytes(home_.cursor_file()), testing::kSseOnlyFile);
  // An SSE entry holds just a URL, so connecting must not start an install or ask for the runtime.
  EXPECT_TRUE(calls_.empty());

  // Capturing starts after the connect, so the messages below belong to the disconnect alone.
  testing::LogCapture capture;
  ASSERT_TRUE(change("cursor", false).ok());
  // Removing the last entry leaves an empty mcpServers object, not an empty or deleted file.
  EXPECT_EQ(file_bytes(home_.cursor_file()), "{\n  \"mcpServers\": {}\n}");
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"change_connect: cursor, false"});
}

TEST_F(ChangeConnectTest, FailuresOfTheClientFileComeBackAsErrors) {
  // Connecting a client that is not installed fails when writing; no folder appears.
  auto missing = change("cursor", true);
  ASSERT_FALSE(missing.ok());
  // The message has to name the file, while the rest of its wording is left open.
  EXPECT_NE(missing.error().find(home_.cursor_file().string()), std::string::npos);
  EXPECT_FALSE(fs::exists(home_.cursor_dir()));

  // Disconnecting without a file succeeds and creates nothing.
  EXPECT_TRUE(change("claude", false).ok());
  EXPECT_FALSE(fs::exists(home_.claude_dir()));

  // An array where an object belongs is reported instead of being overwritten, even when the
  // request is to remove an entry.
  put_file(home_.cursor_file(), R"({"mcpServers": []})");
  auto invalid = change("cursor", false);
  ASSERT_FALSE(invalid.ok());
  EXPECT_NE(invalid.error().find("\"mcpServers\" is not an object"), std::string::npos);
}

TEST_F(ChangeConnectTest, StartRefreshesStdioEntriesThatNameAnotherRuntime) {
  // The entry a client got from a release with another Node.js, among the user's own servers.
  const std::string script = (home_.paths().app_data() / "mcp-gateway/dist/index.js").string();
  const std::string config = (home_.paths().app_data() / "mcp-proxy/config.json").string();
  // Differs from the wanted entry in the Node.js folder alone, v18 against v20. The 1.50 is there
  // because a number passed through a double would come back as 1.5.
  const std::string stale =
      R"({"mcpServers":{"zed":{"command":"z"},"ambrin":{"command":")" +
      (home_.paths().resources() / "node/node-v18.0.0-linux-x64/bin/node").string() +
      R"(","args":[")" + script + R"(",")" + config + R"("]}},"theme":1.50})";
  // Up to date but written on one line. A needless rewrite would indent it, so equal bytes prove
  // that the file was not written.
  const std::string current =
      R"({"mcpServers":{"ambrin":{"command":")" +
      (home_.paths().resources() / "node/node-v20.0.0-linux-x64/bin/node").string() +
      R"(","args":[")" + script + R"(",")" + config + R"("]}}})";
  put_file(home_.claude_file(), stale);
  put_file(home_.windsurf_file(), current);
  // A stdio entry in the file of a client that reaches the gateway over SSE is the user's.
  put_file(home_.cursor_file(), stale);

  testing::LogCapture capture;
  refresh_client_entries(home_.paths(), gateway());
  // Written as connecting writes it: pretty and sorted, with the rest of the file kept.
  EXPECT_EQ(file_bytes(home_.claude_file()),
            "{\n  \"mcpServers\": {\n    \"ambrin\": {\n      \"args\": [\n        \"" + script +
                "\",\n        \"" + config + "\"\n      ],\n      \"command\": \"" +
                (home_.paths().resources() / "node/node-v20.0.0-linux-x64/bin/node").string() +
                "\"\n    },\n    \"zed\": {\n      \"command\": \"z\"\n    }\n  },\n"
                "  \"theme\": 1.50\n}");
  // Claude and Windsurf both hold a stdio entry, yet the callbacks below appear once: the wanted
  // entry is built a single time and shared between them.
  EXPECT_EQ(file_bytes(home_.windsurf_file()), current);
  EXPECT_EQ(file_bytes(home_.cursor_file()), stale);
  // The entry to compare with is asked for once.
  EXPECT_EQ(calls_, (std::vector<std::string>{"config", "install", "runtime"}));
  // Logged for the rewritten client and not for the ones left alone.
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"refresh_connect: claude"});
}

TEST_F(ChangeConnectTest, StartLeavesEntriesAloneThatNeedNoRefresh) {
  const std::string stale_node =
      (home_.paths().resources() / "node/node-v18.0.0-linux-x64/bin/node").string();
  struct Case {
    const char* name;
    std::string claude;  // the file, in a form that any rewrite would change
    // Gateway calls expected for this file. Empty means the file is settled without asking, so no
    // install is started for a user who has not connected a stdio client.
    std::vector<std::string> calls;
  };
  // The first case is the one that needs the callbacks, since equality can be decided only against
  // a freshly built entry.
  const std::string current =
      R"({"mcpServers":{"ambrin":{"command":")" +
      (home_.paths().resources() / "node/node-v20.0.0-linux-x64/bin/node").string() +
      R"(","args":[")" + (home_.paths().app_data() / "mcp-gateway/dist/index.js").string() +
      R"(",")" + (home_.paths().app_data() / "mcp-proxy/config.json").string() + R"("]}}})";
  const std::vector<Case> cases = {
      {"the entry is the one connecting writes", current, {"config", "install", "runtime"}},
      {"not connected", R"({"mcpServers":{"zed":{"command":"z","args":[]}}})", {}},
      {"an SSE entry", R"({"mcpServers":{"ambrin":{"url":"http://localhost:1598/sse"}}})", {}},
      {"no transport", R"({"mcpServers":{"ambrin":{"command":5}}})", {}},
      {"not JSON", R"({"mcpServers":)", {}},
  };
  for (const auto& c : cases) {
    // The log is shared by the whole test, so calls of the previous case would otherwise count for
    // this one.
    calls_.clear();
    put_file(home_.claude_file(), c.claude);
    refresh_client_entries(home_.paths(), gateway());
    EXPECT_EQ(file_bytes(home_.claude_file()), c.claude) << c.name;
    EXPECT_EQ(calls_, c.calls) << c.name;
  }

  // A runtime folder that cannot be told leaves a stale entry as it is.
  const std::string stale =
      R"({"mcpServers":{"ambrin":{"command":")" + stale_node + R"(","args":[]}}})";
  // This entry would be refreshed if the runtime were known. Because it is not, the file stays and
  // the failure is logged, as refresh_client_entries is used here without a result.
  put_file(home_.claude_file(), stale);
  versions_broken_ = true;
  testing::LogCapture capture;
  refresh_client_entries(home_.paths(), gateway());
  EXPECT_EQ(file_bytes(home_.claude_file()), stale);
  EXPECT_EQ(capture.messages(),
            std::vector<std::string>{
                "Failed to refresh the client entries: Failed to read versions.json: gone"});
}

TEST(Connects, AnswersThreeRecordsAlsoWithNoClientInstalled) {
  // With nothing installed the list is still complete. Field order matters in this text: sorted
  // keys would put available first.
  testing::ClientHome home;
  // Compared as text: the members come in field order.
  EXPECT_EQ(
      connects(home.paths()).dump(),
      R"([{"id":"claude","name":"Claude Desktop","enabled":false,"available":false,"transport_type":"Stdio"},)"
      R"({"id":"windsurf","name":"Windsurf","enabled":false,"available":false,"transport_type":"Stdio"},)"
      R"({"id":"cursor","name":"Cursor","enabled":false,"available":false,"transport_type":"Sse"}])");

  // The same home is asked again after the file appears, so the answer must come from the disk and
  // not from the first call.
  put_file(home.claude_file(), R"({"mcpServers": {"ambrin": {"command": "n", "args": []}}})");
  const auto answer = connects(home.paths());
  EXPECT_EQ(answer[0]["enabled"], true);
  EXPECT_EQ(answer[0]["available"], true);
}

}  // namespace
}  // namespace ambrin::integration
