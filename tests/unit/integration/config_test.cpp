/*
 * Runs connect_app_config, disconnect_app_config and is_app_connected on real files in a temporary
 * home and compares the bytes that result. A test seeds the file with put_file, makes its calls
 * and reads the outcome back through file_bytes, where a missing file differs from an empty one.
 * folder_entries adds a check that no temporary file stays beside the configuration. Some tests
 * change state that outlives a call, such as the umask, the file-size limit, a signal handler or
 * folder attributes, and put it back before the next test or the removal of the home.
 */
#include "integration/config.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "client_home.hpp"

namespace ambrin::integration {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::put_file;

// The URL is the one in kSseOnlyFile, so connecting with this to a file without other content must
// give exactly those bytes.
const McpConnectTransport kSse{SseConnectConfig{"http://localhost:1598/sse", {}}};
// The empty last member adds no key to the written entry, as kStdioOnly shows.
const McpConnectTransport kStdio{StdioConnectConfig{
    "/opt/node/bin/node", {"/gw/dist/index.js", "/data/mcp-proxy/config.json"}, {}}};

// What connecting with kStdio must write to a new file: "args" stands before "command" because
// keys are sorted, and no newline follows the last brace.
const std::string kStdioOnly =
    "{\n"
    "  \"mcpServers\": {\n"
    "    \"ambrin\": {\n"
    "      \"args\": [\n"
    "        \"/gw/dist/index.js\",\n"
    "        \"/data/mcp-proxy/config.json\"\n"
    "      ],\n"
    "      \"command\": \"/opt/node/bin/node\"\n"
    "    }\n"
    "  }\n"
    "}";

// Gives bare names in the order of directory_iterator, which is unspecified, so a comparison with
// a list is reliable for a single expected entry.
std::vector<std::string> folder_entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// The fixture provides an existing folder and the path of a configuration file inside it, but
// leaves the file itself to the test.
class ClientConfigTest : public ::testing::Test {
 protected:
  // The folder has to be there first, because connecting does not create it;
  // MissingFolderIsNotCreated holds that rule.
  void SetUp() override { fs::create_directories(dir_); }
  testing::ClientHome home_;
  // Initialized from home_, and file_ from this, so the three members must stay declared in this
  // order.
  fs::path dir_ = home_.root() / "client";
  fs::path file_ = dir_ / "config.json";
};

// Picks the call a table row makes. Disconnect needs no transport, while the two connect values
// stand for kSse and kStdio.
enum class Op { ConnectSse, ConnectStdio, Disconnect };

// Connecting and disconnecting print the whole document anew, so the rows compare full text.
// Disconnect rewrites when mcpServers is an object, even if our entry is not in it; with no
// mcpServers, or a null root, the old bytes stay, spacing included.
TEST_F(ClientConfigTest, WritesTheEntryInThePrettySortedForm) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file
    Op op;
    std::string after;
  } cases[] = {
      {"new file, SSE entry", std::nullopt, Op::ConnectSse, testing::kSseOnlyFile},
      {"new file, stdio entry", std::nullopt, Op::ConnectStdio, kStdioOnly},
      {"connecting twice", testing::kSseOnlyFile, Op::ConnectSse, testing::kSseOnlyFile},
      {"root null", "null", Op::ConnectSse, testing::kSseOnlyFile},
      {"empty object", " {} ", Op::ConnectSse, testing::kSseOnlyFile},
      {"old entry replaced whole",
       R"({"mcpServers": {"ambrin": {"command": "old", "args": [], "env": {"K": "v"}}}})",
       Op::ConnectSse, testing::kSseOnlyFile},
      {"other servers sorted around the entry",
       R"({"mcpServers": {"zed": {"url": "http://z"}, "abc": {"command": "a", "args": []}}})",
       Op::ConnectSse,
       "{\n"
       "  \"mcpServers\": {\n"
       "    \"abc\": {\n"
       "      \"args\": [],\n"
       "      \"command\": \"a\"\n"
       "    },\n"
       "    \"ambrin\": {\n"
       "      \"url\": \"http://localhost:1598/sse\"\n"
       "    },\n"
       "    \"zed\": {\n"
       "      \"url\": \"http://z\"\n"
       "    }\n"
       "  }\n"
       "}"},
      {"top-level members kept and sorted", R"({"zz": 1, "apps": [true]})", Op::ConnectSse,
       "{\n"
       "  \"apps\": [\n"
       "    true\n"
       "  ],\n"
       "  \"mcpServers\": {\n"
       "    \"ambrin\": {\n"
       "      \"url\": \"http://localhost:1598/sse\"\n"
       "    }\n"
       "  },\n"
       "  \"zz\": 1\n"
       "}"},
      {"disconnect leaves an empty mcpServers", kStdioOnly, Op::Disconnect,
       "{\n  \"mcpServers\": {}\n}"},
      {"disconnect without the entry still rewrites",
       R"({"mcpServers":{"x":{"url":"u","headers":{"b":"2","a":"1"}}}})", Op::Disconnect,
       "{\n"
       "  \"mcpServers\": {\n"
       "    \"x\": {\n"
       "      \"headers\": {\n"
       "        \"a\": \"1\",\n"
       "        \"b\": \"2\"\n"
       "      },\n"
       "      \"url\": \"u\"\n"
       "    }\n"
       "  }\n"
       "}"},
      {"disconnect without mcpServers writes nothing", R"({"b":1,  "a":2})", Op::Disconnect,
       R"({"b":1,  "a":2})"},
      {"disconnect on a root null writes nothing", "null", Op::Disconnect, "null"},
      {"other cases of the key are not ours",
       R"({"ambrin": 1, "mcpServers": {"Ambrin": {"url": "u"}}})", Op::Disconnect,
       "{\n"
       "  \"ambrin\": 1,\n"
       "  \"mcpServers\": {\n"
       "    \"Ambrin\": {\n"
       "      \"url\": \"u\"\n"
       "    }\n"
       "  }\n"
       "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the file of the previous row, which a row without a file would otherwise inherit.
    // Removing a file that does not exist is no error, so the first row passes here too.
    fs::remove(file_);
    if (c.before) put_file(file_, *c.before);
    auto result = c.op == Op::Disconnect   ? disconnect_app_config(file_)
                  : c.op == Op::ConnectSse ? connect_app_config(file_, kSse)
                                           : connect_app_config(file_, kStdio);
    ASSERT_TRUE(result.ok()) << result.error();
    // Compares an optional with a text, so a file that is missing afterwards counts as a mismatch.
    EXPECT_EQ(file_bytes(file_), c.after);
    // The row with "Ambrin" inside mcpServers and "ambrin" at the top level must give false: the
    // key is matched by exact case and in that one place.
    EXPECT_EQ(is_app_connected(file_), c.op != Op::Disconnect);
    EXPECT_EQ(folder_entries(dir_), std::vector<std::string>{"config.json"});
  }
}

// Connecting must fail on each of these contents, with the path and the cause in the error and the
// file byte for byte as before.
TEST_F(ClientConfigTest, FailuresLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    std::string content;
    // False for roots that are valid JSON but no object: they hold nothing to remove, so
    // disconnecting succeeds without a write, while connecting has nowhere to put the entry.
    bool disconnect_fails;
    std::string cause;  // part of the error text
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF" + testing::kSseOnlyFile, true, "byte-order mark"},
      {"not UTF-8", "{\"a\": \"\xFF\"}", true, "stream did not contain valid UTF-8"},
      {"not JSON", "{\"mcpServers\": {", true, "syntax error"},
      {"empty file", "", true, "syntax error"},
      {"mcpServers null", R"({"mcpServers": null})", true, "\"mcpServers\" is not an object"},
      {"mcpServers an array", R"({"mcpServers": [{"ambrin": {}}]})", true,
       "\"mcpServers\" is not an object"},
      {"root an array", R"([{"mcpServers": {"ambrin": {}}}])", false, "not an object"},
      {"root a text", R"("text")", false, "not an object"},
      {"root a number", "1.50", false, "not an object"},
      {"root a boolean", "true", false, "not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening for output truncates the file, so each row replaces the content of the one before.
    put_file(file_, c.content);
    // The query has no error channel: content that cannot be used counts as not connected, even an
    // mcpServers array with an "ambrin" object in it.
    EXPECT_FALSE(is_app_connected(file_));

    auto connected = connect_app_config(file_, kSse);
    ASSERT_FALSE(connected.ok());
    // The path stands in double quotes in the message, so the user can tell which client's file is
    // at fault.
    EXPECT_NE(connected.error().find("\"" + file_.string() + "\""), std::string::npos)
        << connected.error();
    EXPECT_NE(connected.error().find(c.cause), std::string::npos) << connected.error();
    EXPECT_EQ(file_bytes(file_), c.content);

    auto disconnected = disconnect_app_config(file_);
    EXPECT_EQ(disconnected.ok(), !c.disconnect_fails);
    EXPECT_EQ(file_bytes(file_), c.content);
    // Covers both calls: neither the failed connect nor the disconnect may leave a second file.
    EXPECT_EQ(folder_entries(dir_), std::vector<std::string>{"config.json"});
  }
}

TEST_F(ClientConfigTest, UsersFileSurvivesConnectAndDisconnect) {
  put_file(file_, R"({
    "theme": "dark",
    "mcpServers": {
      "zeta": {"command": "z", "args": ["--name", "Zo\u00eb 🚀"], "env": {"PATH_X": "C:\\tools\/bin"}},
      "alpha": {"url": "http://x/sse", "timeout": 1.50, "retries": 1e3, "offset": -0,
                "limits": {"max": 123456789012345678901234567890, "min": -98765432109876543210}}
    },
    "Zed": false,
    "Ünïcode key": "日本語",
    "escapes": "tab\tquote\"ctl\u0001",
    "nested": {"empty_obj": {}, "empty_arr": [], "list": [1, 2.0, -3E-2, null]}
  })");
  ASSERT_TRUE(connect_app_config(file_, kStdio).ok());
  EXPECT_TRUE(is_app_connected(file_));
  ASSERT_TRUE(disconnect_app_config(file_).ok());
  EXPECT_FALSE(is_app_connected(file_));
  // Sorting is by bytes, so "Zed" comes before "escapes" and "Ünïcode key", whose first byte is
  // above ASCII, comes last. The entry is gone, and alpha and zeta remain.
  EXPECT_EQ(file_bytes(file_),
            "{\n"
            "  \"Zed\": false,\n"
            "  \"escapes\": \"tab\\tquote\\\"ctl\\u0001\",\n"
            "  \"mcpServers\": {\n"
            "    \"alpha\": {\n"
            "      \"limits\": {\n"
            "        \"max\": 123456789012345678901234567890,\n"
            "        \"min\": -98765432109876543210\n"
            "      },\n"
            "      \"offset\": -0,\n"
            "      \"retries\": 1e3,\n"
            "      \"timeout\": 1.50,\n"
            "      \"url\": \"http://x/sse\"\n"
            "    },\n"
            "    \"zeta\": {\n"
            "      \"args\": [\n"
            "        \"--name\",\n"
            "        \"Zoë 🚀\"\n"
            "      ],\n"
            "      \"command\": \"z\",\n"
            "      \"env\": {\n"
            "        \"PATH_X\": \"C:\\\\tools/bin\"\n"
            "      }\n"
            "    }\n"
            "  },\n"
            "  \"nested\": {\n"
            "    \"empty_arr\": [],\n"
            "    \"empty_obj\": {},\n"
            "    \"list\": [\n"
            "      1,\n"
            "      2.0,\n"
            "      -3E-2,\n"
            "      null\n"
            "    ]\n"
            "  },\n"
            "  \"theme\": \"dark\",\n"
            "  \"Ünïcode key\": \"日本語\"\n"
            "}");
}

TEST_F(ClientConfigTest, MissingFolderIsNotCreated) {
  const fs::path file = home_.root() / "absent" / "config.json";
  auto result = connect_app_config(file, kSse);
  ASSERT_FALSE(result.ok());
  // This is the system's text for ENOENT, so the error must carry the cause from the system and
  // not just say that the write failed.
  EXPECT_NE(result.error().find("No such file or directory"), std::string::npos) << result.error();
  EXPECT_FALSE(fs::exists(file.parent_path()));

  // A file where the folder should be.
  put_file(home_.root() / "plain", "x");
  // The parent exists but is a regular file, so the path cannot be resolved. The next check shows
  // that this file was not replaced by a folder.
  EXPECT_FALSE(connect_app_config(home_.root() / "plain" / "config.json", kSse).ok());
  EXPECT_EQ(file_bytes(home_.root() / "plain"), "x");
}

TEST_F(ClientConfigTest, FolderAtThePathIsAnError) {
  // Puts a folder where the configuration file should be; reading it then fails with EISDIR, whose
  // text is expected below.
  fs::create_directories(file_);
  auto result = connect_app_config(file_, kSse);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("Is a directory"), std::string::npos) << result.error();
  EXPECT_FALSE(disconnect_app_config(file_).ok());
  EXPECT_FALSE(is_app_connected(file_));
  // Also shows that no temporary file was dropped inside the folder.
  EXPECT_TRUE(fs::is_empty(file_));
}

TEST_F(ClientConfigTest, RewriteKeepsPermissionsAndSymbolicLinks) {
  put_file(file_, "{}");
  // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a rewrite that
  // lost the old mode would usually show.
  fs::permissions(file_, fs::perms(0640));
  ASSERT_TRUE(connect_app_config(file_, kSse).ok());
  EXPECT_EQ(fs::status(file_).permissions(), fs::perms(0640));

  // A linked configuration (dotfiles kept elsewhere) stays a link.
  const fs::path real = home_.root() / "dotfiles" / "mcp.json";
  put_file(real, "{}");
  const fs::path link = dir_ / "linked.json";
  fs::create_symlink(real, link);
  // Renaming a new file onto the link's own path would replace the link with a regular file. The
  // write has to reach the target, which the next two checks prove from both sides.
  ASSERT_TRUE(connect_app_config(link, kSse).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(file_bytes(real), testing::kSseOnlyFile);

  // A new file gets the usual mode for the umask.
  const mode_t old_mask = ::umask(027);
  // The umask belongs to the whole process, so the result is stored and the mask restored before
  // an assertion can leave the test.
  const auto created = connect_app_config(dir_ / "new.json", kSse);
  ::umask(old_mask);
  ASSERT_TRUE(created.ok());
  // A new file starts from 0666, and 0666 with the bits of 027 cleared is 0640.
  EXPECT_EQ(fs::status(dir_ / "new.json").permissions(), fs::perms(0640));
}

// A write that fails half-way (here: the file-size limit, as with a full
// disk) must not truncate the user's file nor leave a temporary file behind.
TEST_F(ClientConfigTest, FailedWriteKeepsTheOldFile) {
  const std::string before = R"({"mcpServers": {"other": {"url": "http://o"}}})";
  // Must be written before the limit is lowered, since this text is longer than 16 bytes.
  put_file(file_, before);

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Lowers just the soft limit. The hard limit stays, so a process without privileges can raise
  // the soft one again afterwards.
  small.rlim_cur = 16;
  // A write past the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
  // the write fails with EFBIG instead, the "File too large" expected below.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both results are kept and checked after the limit is restored, because the test's own output
  // would be under the same limit if it went to a file.
  auto connected = connect_app_config(file_, kSse);
  auto disconnected = disconnect_app_config(file_);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(connected.ok());
  EXPECT_NE(connected.error().find("Failed to write config file"), std::string::npos);
  EXPECT_NE(connected.error().find("File too large"), std::string::npos) << connected.error();
  EXPECT_FALSE(disconnected.ok());
  EXPECT_EQ(file_bytes(file_), before);
  EXPECT_EQ(folder_entries(dir_), std::vector<std::string>{"config.json"});
}

// Makes a folder unwritable for the test's life: permission bits, and for
// root, whom they do not stop, the immutable attribute.
class UnwritableFolder {
 public:
  // The mode is changed first, because an immutable folder refuses a change of permissions even
  // from root.
  explicit UnwritableFolder(fs::path dir) : dir_(std::move(dir)) {
    fs::permissions(dir_, fs::perms(0555));
    if (::geteuid() == 0) set_immutable(true);
  }
  // Undoes the steps in reverse: the attribute has to go before the mode can change, and both
  // before the folder can be emptied and removed.
  ~UnwritableFolder() {
    if (::geteuid() == 0) set_immutable(false);
    fs::permissions(dir_, fs::perms(0755));
  }
  // Tries to create a file rather than trusting the two measures, since a file system may not
  // support the attribute or root may lack the right to set it. The probe is deleted again if it
  // could be made.
  bool effective() const {
    const fs::path probe = dir_ / "probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
  }

 private:
  // Reads the current flags and changes the one bit, so other attributes of the folder stay.
  // Failures are silent here; effective() reveals them.
  void set_immutable(bool on) {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  fs::path dir_;
};

TEST_F(ClientConfigTest, ReadOnlyFolderGivesAnErrorAndAnUntouchedFile) {
  const std::string before = R"({"mcpServers": {"ambrin": {"url": "old"}}})";
  put_file(file_, before);
  // A local object, so it is destroyed on an early return or a skip too, and before the fixture's
  // home is removed. The file must be seeded before this point.
  UnwritableFolder read_only(dir_);
  if (!read_only.effective()) {
    GTEST_SKIP() << "neither permission bits nor the immutable attribute stop writes here";
  }
  auto connected = connect_app_config(file_, kSse);
  ASSERT_FALSE(connected.ok());
  EXPECT_NE(connected.error().find("Failed to write config file \"" + file_.string() + "\""),
            std::string::npos)
      << connected.error();
  EXPECT_FALSE(disconnect_app_config(file_).ok());
  EXPECT_EQ(file_bytes(file_), before);
  // Reading still works in a read-only folder. The entry counts as connected although its URL is
  // "old", so the query looks for the entry and not for matching settings.
  EXPECT_TRUE(is_app_connected(file_));
}

}  // namespace
}  // namespace ambrin::integration
