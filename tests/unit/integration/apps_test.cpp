/*
 * Exercises the client list below the level of change_connect: finding a client by id, reading its
 * state, and connecting or disconnecting it. State comes from the disk at each call: a client is
 * available once its folder exists, and enabled once mcpServers in its file holds the ambrin
 * entry. Tests index the records by position, so they rely on the order claude, windsurf, cursor.
 * Two of them change state beyond their own home, a logger's level and the working folder, and put
 * it back before checking.
 */
#include "integration/apps/app_list.hpp"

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

const McpConnectTransport kSse{SseConnectConfig{"http://localhost:1598/sse", {}}};

// Picks out the folder lines, so that other messages logged during the capture do not disturb the
// comparison.
std::vector<std::string> app_dir_lines(const testing::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const auto& line : capture.lines()) {
    if (line.find("app_data_dir: ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(ClientApps, NoClientInstalledStillGivesThreeRecordsInOrder) {
  testing::ClientHome home;
  testing::LogCapture capture;
  EXPECT_EQ(app_infos(home.paths()),
            (std::vector<AppInfo>{{"claude", "Claude Desktop", false, false, TransportType::Stdio},
                                  {"windsurf", "Windsurf", false, false, TransportType::Stdio},
                                  {"cursor", "Cursor", false, false, TransportType::Sse}}));
  const std::string prefix = "ambrin_client_lib::integration::apps|info|app_data_dir: ";
  EXPECT_EQ(app_dir_lines(capture),
            (std::vector<std::string>{prefix + "\"" + home.claude_dir().string() + "\"",
                                      prefix + "\"" + home.windsurf_dir().string() + "\"",
                                      prefix + "\"" + home.cursor_dir().string() + "\""}));
  // Asking for information must not create the folder it looks for.
  EXPECT_FALSE(fs::exists(home.claude_dir()));
}

TEST(ClientApps, InfoReadsFolderAndFileAtEachCall) {
  testing::ClientHome home;
  fs::create_directories(home.claude_dir());
  // The ambrin name sits under servers instead of mcpServers, so the client counts as available
  // but not enabled.
  put_file(home.windsurf_file(), R"({"servers": {"ambrin": {}}})");
  put_file(home.cursor_file(), R"({"mcpServers": {"ambrin": {"url": "u"}}})");
  auto infos = app_infos(home.paths());
  // Has to stop the test on failure, because the lines below index the list.
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_TRUE(infos[0].available);  // folder without file
  EXPECT_FALSE(infos[0].enabled);
  EXPECT_TRUE(infos[1].available);  // file without "mcpServers"
  EXPECT_FALSE(infos[1].enabled);
  EXPECT_TRUE(infos[2].available);
  EXPECT_TRUE(infos[2].enabled);

  // The same client was available a moment ago, so a remembered answer would fail.
  fs::remove_all(home.cursor_dir());
  EXPECT_FALSE(app_infos(home.paths())[2].available);
}

TEST(ClientApps, InfoLogsNothingWhenInformationIsOff) {
  testing::ClientHome home;
  auto logger = log::get("ambrin_client_lib::integration::apps");
  testing::LogCapture capture;
  // Set after the capture starts, and on the logger that the folder lines carry as their name. The
  // level stays with the logger, so leaving it at warn would silence those lines for tests that
  // run later in the process.
  logger->set_level(spdlog::level::warn);
  (void)app_infos(home.paths());
  logger->set_level(spdlog::level::trace);
  EXPECT_TRUE(app_dir_lines(capture).empty());
}

TEST(ClientApps, FindAppComparesIdsExactly) {
  for (const char* id : {"Claude", "claude ", "", "CURSOR"}) {
    EXPECT_EQ(find_app(app_list(), id), nullptr) << id;
  }
  for (const char* id : {"claude", "windsurf", "cursor"}) {
    auto app = find_app(app_list(), id);
    ASSERT_NE(app, nullptr) << id;
    EXPECT_EQ(app->id(), id);
  }
  // Checks the concrete class behind the id. The raw pointer is compared within the same statement
  // and not kept.
  EXPECT_NE(dynamic_cast<CursorApp*>(find_app(app_list(), "cursor").get()), nullptr);
}

TEST(ClientApps, ConnectAndDisconnectTouchOnlyTheClientsFile) {
  testing::ClientHome home;
  // The list is a temporary that is gone after this line, so the returned pointer must keep the
  // client alive by itself for the rest of the test.
  auto cursor = find_app(app_list(), "cursor");

  // Not installed: connect fails without creating the folder; disconnect has nothing to do.
  EXPECT_FALSE(cursor->connect(home.paths(), kSse).ok());
  EXPECT_TRUE(cursor->disconnect(home.paths()).ok());
  EXPECT_FALSE(fs::exists(home.cursor_dir()));

  fs::create_directories(home.cursor_dir());
  // A folder without a file is the second case with nothing to remove, and no empty file may be
  // left behind.
  EXPECT_TRUE(cursor->disconnect(home.paths()).ok());
  EXPECT_FALSE(fs::exists(home.cursor_file()));

  ASSERT_TRUE(cursor->connect(home.paths(), kSse).ok());
  EXPECT_TRUE(cursor->info(home.paths()).enabled);
  ASSERT_TRUE(cursor->disconnect(home.paths()).ok());
  EXPECT_EQ(file_bytes(home.cursor_file()), "{\n  \"mcpServers\": {}\n}");
  EXPECT_FALSE(cursor->info(home.paths()).enabled);
}

// Started without HOME: the folders below the home folder are unknown, and a
// client folder of the same name in the working folder is neither read nor written.
TEST(ClientApps, WithoutAHomeFolderTheWorkingFolderIsNeverUsed) {
  testing::ClientHome home;
  AppPaths paths = home.paths();
  // Joining a folder name to an empty home gives a relative path, which the system resolves
  // against the working folder. The test moves there and lays out real client files, so a missing
  // check for an empty home would find them.
  paths.home.clear();
  const fs::path old_cwd = fs::current_path();
  fs::current_path(home.root());
  put_file(home.cursor_file(), R"({"mcpServers": {"ambrin": {"url": "u"}}})");
  fs::create_directories(home.windsurf_dir());

  // Results are kept in variables and checked later. The working folder belongs to the whole
  // process, so it is restored before any check can end the test early.
  const auto infos = app_infos(paths);
  const bool cursor_connect_failed = !find_app(app_list(), "cursor")->connect(paths, kSse).ok();
  const bool windsurf_connect_failed = !find_app(app_list(), "windsurf")->connect(paths, kSse).ok();
  const bool cursor_disconnect_ok = find_app(app_list(), "cursor")->disconnect(paths).ok();
  fs::current_path(old_cwd);

  EXPECT_FALSE(infos[1].available);
  EXPECT_FALSE(infos[2].available);
  EXPECT_FALSE(infos[2].enabled);
  EXPECT_TRUE(cursor_connect_failed);
  EXPECT_TRUE(windsurf_connect_failed);
  EXPECT_TRUE(cursor_disconnect_ok);
  // The file is still in its one-line form with blanks. A disconnect that reached it would have
  // removed the entry and indented the rest.
  EXPECT_EQ(file_bytes(home.cursor_file()), R"({"mcpServers": {"ambrin": {"url": "u"}}})");
  EXPECT_FALSE(fs::exists(home.windsurf_file()));
}

TEST(ClientApps, AppInfoListIsWrittenCompactlyInFieldOrder) {
  const std::vector<AppInfo> infos{{"claude", "Claude Desktop", true, true, TransportType::Stdio},
                                   {"windsurf", "Windsurf", false, false, TransportType::Stdio},
                                   {"cursor", "Cursor", false, false, TransportType::Sse}};
  // The text fixes the names clients are told, including Stdio and Sse for the transport, and the
  // order of the members.
  EXPECT_EQ(
      to_json(infos).dump(),
      R"([{"id":"claude","name":"Claude Desktop","enabled":true,"available":true,"transport_type":"Stdio"},)"
      R"({"id":"windsurf","name":"Windsurf","enabled":false,"available":false,"transport_type":"Stdio"},)"
      R"({"id":"cursor","name":"Cursor","enabled":false,"available":false,"transport_type":"Sse"}])");
}

}  // namespace
}  // namespace ambrin::integration
