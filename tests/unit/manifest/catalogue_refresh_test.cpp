/*
 * Drives the catalogue refresh against a local HTTP server that plays both endpoints. A cycle
 * first gets the manifest, takes the signature out of it as a key, signs the catalogue request
 * with that key and the clock, and stores the answer in a cache file that `read_servers` later
 * hands out. The fake service records the requests, the log capture shows which failures are
 * reported, and a fake clock and pause source make the endless loop finite. Tests set the
 * service's answers first, run a cycle, then compare requests, cache text and log lines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "manifest/api.hpp"
#include "manifest/servers.hpp"
#include "support/fake_timing.hpp"
#include "support/local_http_server.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::manifest {
namespace {

using namespace std::chrono_literals;

constexpr char kTarget[] = "ambrin_client_lib::manifest::servers";
// The "signature" text of this one platform entry is what a cycle uses as its HMAC key, so
// "sig-key" here and the expected bearer value in the signing test belong together.
constexpr char kSignedManifest[] =
    R"({"version":"1.0.0","platforms":{"darwin-aarch64":{"signature":"sig-key","url":"x"}}})";

// A stand-in for the maker's web service that records the catalogue requests.
class FakeService {
 public:
  struct Seen {
    std::string t;
    std::string authorization;
  };

  // The handlers run on the server's threads while the test runs on its own, so both sides take
  // `mutex` around the answers and the records. The routes and the connection limit are set before
  // the server starts.
  FakeService() {
    local.server.Get("/latest.json", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ports.push_back(req.remote_port);
      res.status = manifest_status;
      answer(res, manifest_body, manifest_breaks_off);
    });
    local.server.Get("/api/servers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ports.push_back(req.remote_port);
      // Recorded before the answer is written, so a request whose answer breaks off still counts.
      seen.push_back({req.get_param_value("t"), req.get_header_value("Authorization")});
      res.status = catalogue_status;
      answer(res, catalogue_body, catalogue_breaks_off);
    });
    // More requests per connection than the server's default of five.
    local.server.set_keep_alive_max_count(20);
    local.start();
  }

  // Returns a copy made under the lock, which the test can read while the server keeps running.
  std::vector<Seen> requests() {
    std::lock_guard lock(mutex);
    return seen;
  }
  std::vector<int> client_ports() {
    std::lock_guard lock(mutex);
    return ports;
  }

  // A body that breaks off announces more bytes than it sends before the connection closes.
  static void answer(httplib::Response& res, const std::string& body, bool breaks_off) {
    if (!breaks_off) return res.set_content(body, "application/json");
    // The default catalogue body has 28 bytes, so 38 are announced, 28 are sent, and returning
    // false gives up the transfer. The body is captured by value because the provider runs after
    // the handler has returned and released the lock.
    res.set_content_provider(body.size() + 10, "application/json",
                             [body](size_t, size_t, httplib::DataSink& sink) {
                               sink.write(body.data(), body.size());
                               return false;
                             });
  }

  testing::LocalHttpServer local;
  std::mutex mutex;
  int manifest_status = 200;
  std::string manifest_body = kSignedManifest;
  int catalogue_status = 200;
  std::string catalogue_body = R"({"servers":[],"timestamp":1})";
  bool manifest_breaks_off = false;
  bool catalogue_breaks_off = false;
  std::vector<Seen> seen;
  std::vector<int> ports;  // the client's port of every request
};

class CatalogueRefreshTest : public ::testing::Test {
 protected:
  CatalogueRefreshTest() {
    paths_.data_home = temp_.path() / "data";
    paths_.identifier = "app.test";
    // The folder has to exist beforehand: a single cycle does not make it, which is the job of
    // `init_catalogue`.
    std::filesystem::create_directories(catalogue_cache_path(paths_).parent_path());
  }

  CatalogueRefresh refresh() const {
    return CatalogueRefresh{catalogue_cache_path(paths_),
                            CatalogueSettings{service_.local.url(), "abcde", "xyz"}};
  }
  std::vector<std::string> target_lines() const {
    std::vector<std::string> lines;
    for (const auto& line : capture_.lines()) {
      // The `sizeof` counts the terminating zero of the literal, which makes up for the "|" after
      // the target. So "ambrin_client_lib::manifest::servers|info|Fetched servers data" becomes
      // "info|Fetched servers data", and lines of other targets are dropped.
      if (line.rfind(kTarget, 0) == 0) lines.push_back(line.substr(sizeof(kTarget)));
    }
    return lines;
  }

  testing::ScratchDir temp_;
  AppPaths paths_;
  FakeService service_;
  testing::LogCapture capture_;
  // 1700000000.123456 s after the epoch: the fraction below a millisecond is dropped.
  std::chrono::system_clock::time_point now_ =
      std::chrono::system_clock::time_point(1700000000123456us);
};

TEST_F(CatalogueRefreshTest, SignsTheRequestAndCachesTheBodyWhateverItsStatus) {
  const std::string html = "<html><body>Internal Server Error \xc3\xa9</body></html>";
  // Neither the status nor the content is judged: a 500 with an HTML page is cached and handed out
  // byte for byte, and the log line is the same as for a good answer.
  service_.catalogue_status = 500;
  service_.catalogue_body = html;

  refresh_catalogue_once(refresh(), [&] { return now_; });

  auto seen = service_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].t, "1700000000123");
  // HMAC-SHA256 keyed "sig-key" over "abcde" + "1700000000123" + "xyz".
  EXPECT_EQ(seen[0].authorization,
            "Bearer fcd168ea3b35c819c7dd39008954785f5fc4d5f602d9a9d6724993d5bc3cdfa2");
  EXPECT_EQ(testing::read_file(catalogue_cache_path(paths_)), html);
  EXPECT_EQ(read_servers(paths_), html);
  EXPECT_EQ(target_lines(), std::vector<std::string>{"info|Fetched servers data"});
  // Nothing but the cache file is left in the folder.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(catalogue_cache_path(paths_).parent_path()),
                    std::filesystem::directory_iterator()),
      1);
}

TEST_F(CatalogueRefreshTest, ManifestWithoutAKeyOrAClockBeforeTheEpochEndsTheCycleSilently) {
  // In each case the cycle lacks either a key or a usable timestamp, so it has to stop before the
  // catalogue request. The array case checks that looking up a platform name in a JSON array
  // counts as a missing key and is no crash.
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::chrono::system_clock::time_point now;
  } cases[] = {
      {"no platforms", 200, R"({"version":"1.0.0"})", now_},
      {"signature is a number", 200, R"({"platforms":{"darwin-aarch64":{"signature":5}}})", now_},
      {"pointer through an array", 200, R"({"platforms":["darwin-aarch64"]})", now_},
      {"HTML error page", 502, "<html><body>Bad Gateway</body></html>", now_},
      {"empty body", 200, "", now_},
      {"clock before the epoch", 200, kSignedManifest, std::chrono::system_clock::time_point(-5s)},
  };
  // With known text in place, a cycle that wrongly wrote or emptied the cache would show up.
  testing::write_file(catalogue_cache_path(paths_), "earlier");
  for (const auto& c : cases) {
    {
      std::lock_guard lock(service_.mutex);
      service_.manifest_status = c.status;
      service_.manifest_body = c.body;
    }
    refresh_catalogue_once(refresh(), [&] { return c.now; });
    EXPECT_TRUE(service_.requests().empty()) << c.name;
    EXPECT_EQ(read_servers(paths_), "earlier") << c.name;
    EXPECT_TRUE(target_lines().empty()) << c.name;
  }
}

TEST_F(CatalogueRefreshTest, UnreachableServiceIsAWarningAndWritesNothing) {
  // Built while the server still runs, so the settings hold its address and the request then finds
  // nothing listening there.
  auto settings = refresh();
  service_.local.stop();

  refresh_catalogue_once(settings, [&] { return now_; });

  auto lines = target_lines();
  ASSERT_EQ(lines.size(), 1u);
  // `rfind` with position 0 tests for a prefix, as the end of the message depends on the system.
  EXPECT_EQ(lines[0].rfind("warning|Failed to fetch servers data: error sending request", 0), 0u)
      << lines[0];
  EXPECT_FALSE(std::filesystem::exists(catalogue_cache_path(paths_)));
  EXPECT_EQ(read_servers(paths_), "{}");
}

TEST_F(CatalogueRefreshTest, BodiesThatBreakOffEndTheCycleAndOnlyTheCatalogueOneIsLogged) {
  testing::write_file(catalogue_cache_path(paths_), "earlier");

  service_.manifest_breaks_off = true;
  refresh_catalogue_once(refresh(), [&] { return now_; });
  // One recorded port and no catalogue request: the manifest was asked for, and its cut body ended
  // the cycle there.
  EXPECT_EQ(service_.client_ports().size(), 1u);
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_TRUE(target_lines().empty());

  service_.manifest_breaks_off = false;
  service_.catalogue_breaks_off = true;
  refresh_catalogue_once(refresh(), [&] { return now_; });
  EXPECT_EQ(service_.requests().size(), 1u);
  auto lines = target_lines();
  // The capture spans both cycles, so a single line also proves that the first one stayed silent.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("warning|Failed to fetch servers data: error reading response body", 0),
            0u)
      << lines[0];
  EXPECT_EQ(read_servers(paths_), "earlier");
}

TEST_F(CatalogueRefreshTest, MissingCacheFolderFailsTheWriteWithoutTheProgressLine) {
  std::filesystem::remove_all(catalogue_cache_path(paths_).parent_path());

  refresh_catalogue_once(refresh(), [&] { return now_; });

  EXPECT_EQ(service_.requests().size(), 1u);
  auto lines = target_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("warning|Failed to write servers data: ", 0), 0u) << lines[0];
  // The failed write must not bring the folder back either.
  EXPECT_FALSE(std::filesystem::exists(catalogue_cache_path(paths_).parent_path()));
}

TEST_F(CatalogueRefreshTest, LoopPausesThreeHundredToThreeHundredFiftyNineWholeMinutes) {
  testing::FakeTiming fake;
  fake.now = now_;
  // The choices are minutes and the pauses seconds: 300 gives 18000, 359 gives 21540 and 317 gives
  // 19020.
  fake.choices = {300, 359, 317};
  // Two pauses let the loop go on and the third ends it, which makes three cycles and three
  // recorded pauses.
  fake.pauses_allowed = 2;
  // Pause 0 moves the clock by 1 ms and pause 1 by 2 ms, so the timestamps end in 123, 124 and
  // 126.
  fake.on_pause = [&](int index) { fake.now += std::chrono::milliseconds(index + 1); };

  refresh_catalogue(refresh(), fake.timing());

  EXPECT_EQ(fake.pauses, (std::vector<std::chrono::seconds>{18000s, 21540s, 19020s}));
  for (const auto& range : fake.ranges)
    EXPECT_EQ(range, (std::pair<long long, long long>(300, 359)));
  auto seen = service_.requests();
  ASSERT_EQ(seen.size(), 3u);
  // Each cycle reads the clock afresh.
  EXPECT_EQ(seen[0].t, "1700000000123");
  EXPECT_EQ(seen[1].t, "1700000000124");
  EXPECT_EQ(seen[2].t, "1700000000126");
  // One client for the whole task: all six requests share its one connection.
  auto ports = service_.client_ports();
  // Three cycles with a manifest and a catalogue request each. A new connection would normally
  // show up as another client port.
  ASSERT_EQ(ports.size(), 6u);
  EXPECT_EQ(ports, std::vector<int>(6, ports[0]));
}

TEST_F(CatalogueRefreshTest, InitMakesTheCacheFolderAndStartsTheLoop) {
  // Points to folders that do not exist yet, unlike the one the fixture has made.
  paths_.data_home = temp_.path() / "fresh" / "data";
  testing::FakeTiming fake;
  fake.now = now_;
  std::function<void()> task;
  auto started = init_catalogue(
      paths_, refresh().settings, [&](std::function<void()> t) { task = std::move(t); },
      fake.timing());
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_TRUE(std::filesystem::is_directory(catalogue_cache_path(paths_).parent_path()));
  ASSERT_TRUE(task);
  // Initialising hands over the task without running it, so nothing has been requested up to here.
  EXPECT_TRUE(service_.requests().empty());

  task();

  EXPECT_EQ(service_.requests().size(), 1u);
  EXPECT_EQ(read_servers(paths_), R"({"servers":[],"timestamp":1})");
  EXPECT_EQ(fake.pauses.size(), 1u);
}

TEST_F(CatalogueRefreshTest, InitFailsWhenTheCacheFolderCannotBeMade) {
  testing::write_file(temp_.path() / "blocked", "a file where a folder should be");
  // The data home is itself a file, so no folder can be made below it, and the failure has to come
  // back before a task is spawned.
  paths_.data_home = temp_.path() / "blocked";
  bool spawned = false;
  auto started = init_catalogue(
      paths_, refresh().settings, [&](std::function<void()>) { spawned = true; },
      testing::FakeTiming{}.timing());
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().find("cannot create the cache folder"), std::string::npos);
  EXPECT_FALSE(spawned);
}

TEST_F(CatalogueRefreshTest, ReadServersAnswersTheCacheTextOrBraces) {
  // The text is checked for valid UTF-8 but not parsed: truncated JSON comes back as it is and an
  // empty file gives an empty answer. The last case ends in \xc3, which opens a two-byte character
  // that has no second byte, so it gives "{}".
  struct Case {
    const char* name;
    std::optional<std::string> cache;
    std::string answer;
  } cases[] = {
      {"absent", std::nullopt, "{}"},
      {"catalogue", R"({"servers":[{"name":"caf\u00e9"}]})",
       R"({"servers":[{"name":"caf\u00e9"}]})"},
      {"multibyte text", "{\"name\":\"caf\xc3\xa9\"}", "{\"name\":\"caf\xc3\xa9\"}"},
      {"truncated", R"({"servers":[)", R"({"servers":[)"},
      {"empty", "", ""},
      {"not UTF-8", "{\"name\":\"\xff\xfe\"}", "{}"},
      {"cut inside a character", "caf\xc3", "{}"},
  };
  for (const auto& c : cases) {
    // Clears the text of the case before, so that "absent" really has no file.
    std::filesystem::remove(catalogue_cache_path(paths_));
    if (c.cache) testing::write_file(catalogue_cache_path(paths_), *c.cache);
    EXPECT_EQ(read_servers(paths_), c.answer) << c.name;
  }
  std::filesystem::remove(catalogue_cache_path(paths_));
  // A folder in the file's place exists but cannot be read as text, which also gives "{}".
  std::filesystem::create_directory(catalogue_cache_path(paths_));
  EXPECT_EQ(read_servers(paths_), "{}");
}

}  // namespace
}  // namespace ambrin::manifest
