/*
 * Tests the stores and the file writer beneath them. A registry opens one shared store per file
 * name; changes go to memory first, are reported as events and reach the disk through a delayed
 * save, an explicit save or a flush. Most tests use a manual timer and exact delays, while one
 * uses the real timer thread to check lifetimes. The last two call the file writer directly and
 * make it fail, to see that the old content survives and no temporary file is left.
 */
#include "shell/store/store_registry.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "shell/store/store_file.hpp"
#include "shell/timer.hpp"
#include "support/manual_timer.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Binary mode keeps each byte as it is on disk, which the exact comparisons of formatting rely on.
// A missing file reads as empty.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary and closes at the end of the statement, so the text is in the file
// when this returns.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class StoreTest : public ::testing::Test {
 protected:
  // Without options a store saves itself 100 ms after its last change.
  std::shared_ptr<Store> open(const std::string& name, StoreOptions options = {}) {
    auto store = stores_.open(name, std::move(options));
    EXPECT_TRUE(store.ok()) << store.error();
    return *store;
  }
  std::filesystem::path file(const std::string& name) { return dir_.path() / name; }

  testing::ScratchDir dir_;
  std::shared_ptr<testing::ManualTimer> timer_ = std::make_shared<testing::ManualTimer>();
  ResourceTable resources_;
  // Declared before `stores_`, whose callback appends to it, so the list outlives the registry
  // that may call back.
  std::vector<std::pair<std::string, json>> events_;
  StoreRegistry stores_{dir_.path(), resources_, timer_,
                        [this](const std::string& event, const json& payload) {
                          events_.emplace_back(event, payload);
                        }};
};

TEST_F(StoreTest, PageAndNativeSideShareOneStoreAndSeeUnsavedChanges) {
  auto page = open("servers.json");
  page->set("fetch", {{"enabled", true}});
  // The leading `./` is normalised away, so both names reach one store even though the second open
  // asks for other options.
  auto native = open("./servers.json", StoreOptions{.auto_save = std::nullopt});
  EXPECT_EQ(native, page);
  EXPECT_EQ(stores_.find("servers.json"), page);
  EXPECT_EQ(stores_.get(page->rid()), page);
  // The time has not moved, so nothing is saved yet and the entries below can only come from
  // memory.
  EXPECT_FALSE(std::filesystem::exists(file("servers.json")));
  ASSERT_EQ(native->entries().size(), 1u);
  EXPECT_EQ(native->entries()[0].first, "fetch");
  EXPECT_EQ(native->entries()[0].second, json({{"enabled", true}}));
  EXPECT_NE(open("mcp.json"), page);
  // `find` looks up open stores and does not open one.
  EXPECT_EQ(stores_.find("other.json"), nullptr);
}

TEST_F(StoreTest, SavesOneHundredMillisecondsAfterTheLastChangeReadableByTheUserOnly) {
  auto store = open("servers.json");
  store->set("a", 1);
  // The second change restarts the delay. At 159 ms in total nothing is written although `a` has
  // waited longer than 100 ms; at 160 ms, 100 after `b`, both values are saved together.
  timer_->advance(60ms);
  store->set("b", 2);
  timer_->advance(99ms);
  EXPECT_FALSE(std::filesystem::exists(file("servers.json")));
  timer_->advance(1ms);
  ASSERT_TRUE(std::filesystem::exists(file("servers.json")));
  EXPECT_EQ(json::parse(read_text(file("servers.json"))), json({{"a", 1}, {"b", 2}}));
  // Fixes the layout as well as the content: two spaces of indent, sorted keys and no newline at
  // the end.
  EXPECT_EQ(read_text(file("servers.json")), "{\n  \"a\": 1,\n  \"b\": 2\n}");
  struct stat info {};
  ASSERT_EQ(::stat(file("servers.json").c_str(), &info), 0);
  // The mask drops the file type bits, leaving read and write for the owner and nothing for
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Counts the folder's entries; a temporary file left by the save would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Polls for a positive sign, up to a generous limit.
template <class Sign>
bool wait_for(Sign sign) {
  // The limit uses the steady clock, so a change of the system time cannot cut the wait short. A
  // passing run returns soon after the sign appears.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!sign()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(StoreAutosave, MayOutliveEveryOtherHolderOfItsStoreAndTimer) {
  testing::ScratchDir dir;
  const auto path = dir.path() / "big.json";
  // 64 MiB, so that writing takes long enough for the block below to end while the save is likely
  // still running.
  const std::string value(64 << 20, 'x');
  std::weak_ptr<Store> watched;
  {
    ResourceTable resources;
    // The registry is given the only reference to the timer that this test creates, so no local
    // variable keeps the timer alive later.
    StoreRegistry stores(dir.path(), resources, std::make_shared<ThreadTimer>(), nullptr);
    auto store = stores.open("big.json", StoreOptions{.auto_save = 0ms});
    ASSERT_TRUE(store.ok()) << store.error();
    (*store)->set("value", value);
    // A weak reference can watch the store end without keeping it alive.
    watched = *store;
    // The autosave holds the store once its temporary file shows.
    ASSERT_TRUE(wait_for([&] {
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with(".big.json.")) return true;
      }
      // The save may finish between two polls, with its temporary file never seen; the final file
      // then counts as the sign.
      return std::filesystem::exists(path);
    }));
  }
  // The store, and with it the timer, now ends on the timer's own thread.
  ASSERT_TRUE(wait_for([&] { return watched.expired(); }));
  // The text around the value is 17 bytes, so a complete file has 67108864 + 17 = 67108881. A save
  // cut off by the teardown would be shorter.
  EXPECT_EQ(std::filesystem::file_size(path),
            value.size() + std::string_view("{\n  \"value\": \"\"\n}").size());
}

TEST_F(StoreTest, WithoutAutosaveOnlyAnExplicitSaveWrites) {
  auto store = open("manual.json", StoreOptions{.auto_save = std::nullopt});
  store->set("a", 1);
  timer_->advance(10s);
  EXPECT_FALSE(std::filesystem::exists(file("manual.json")));
  ASSERT_TRUE(store->save().ok());
  EXPECT_EQ(json::parse(read_text(file("manual.json"))), json({{"a", 1}}));
}

TEST_F(StoreTest, MissingOrUnparsableFileGivesAnEmptyStoreLeftAloneUntilTheFirstChange) {
  // Broken JSON, an array, a plain string and an empty file: a store needs an object at the top
  // level, so each counts as having no content.
  for (std::string content : {"{not json", "[1, 2]", "\"text\"", ""}) {
    SCOPED_TRACE(content);
    testing::ScratchDir dir;
    // Each round gets its own folder and registry, because a registry would hand back the store
    // already open under that name.
    StoreRegistry stores(dir.path(), resources_, timer_, nullptr);
    write_text(dir.path() / "servers.json", content);
    auto store = *stores.open("servers.json");
    auto missing = *stores.open("mcp.json");
    EXPECT_EQ(store->length(), 0u);
    EXPECT_EQ(missing->length(), 0u);
    EXPECT_FALSE(store->get("x").has_value());
    // Neither passing time nor a flush may write here, since opening is not a change. The
    // unreadable text stays in place for the user.
    timer_->advance(1s);
    stores.flush();
    EXPECT_EQ(read_text(dir.path() / "servers.json"), content);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "mcp.json"));

    // The first real change replaces the old content with a valid file.
    store->set("x", "y");
    timer_->advance(100ms);
    EXPECT_EQ(json::parse(read_text(dir.path() / "servers.json")), json({{"x", "y"}}));
  }
}

TEST_F(StoreTest, LoadsAnExistingFileOverItsDefaults) {
  write_text(file("s.json"), R"({"a": {"n": 1}, "b": null})");
  // The file wins over the default for `a`, while `c`, absent from the file, keeps its default of
  // 3.
  auto store = open("s.json", StoreOptions{.defaults = {{"a", 0}, {"c", 3}}});
  EXPECT_EQ(store->get("a"), json({{"n", 1}}));
  // `b` is present with the value null, so `get` returns a JSON null here, unlike the empty
  // optional for a missing key.
  EXPECT_EQ(store->get("b"), json());
  EXPECT_TRUE(store->has("b"));
  EXPECT_EQ(store->get("c"), json(3));
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(store->values(), (std::vector<json>{{{"n", 1}}, nullptr, 3}));
}

TEST_F(StoreTest, ReportsEveryChangeAsAStoreChangeEvent) {
  auto store = open("servers.json", StoreOptions{.defaults = {{"d", 1}}});
  // Builds the expected event for one key. A removed key is reported with a null value and
  // `exists` false.
  auto change = [&](const std::string& key, json value, bool exists) {
    return std::pair<std::string, json>(
        "store://change",
        {{"resourceId", store->rid()}, {"key", key}, {"value", value}, {"exists", exists}});
  };
  store->set("k", {{"enabled", false}});
  EXPECT_TRUE(store->remove("k"));
  // Removing a missing key returns false and adds no event to the list below.
  EXPECT_FALSE(store->remove("k"));
  store->set("a", 2);
  store->set("d", 5);
  // Reset removes `a`, which has no default, and takes `d` from 5 back to 1, with one event for
  // each in key order.
  store->reset();
  store->set("z", 1);
  // Clear drops defaults too: `d` and `z` are both reported gone and the length ends at 0.
  store->clear();
  EXPECT_EQ(events_, (std::vector<std::pair<std::string, json>>{
                         change("k", {{"enabled", false}}, true), change("k", nullptr, false),
                         change("a", 2, true), change("d", 5, true), change("a", nullptr, false),
                         change("d", 1, true), change("z", 1, true), change("d", nullptr, false),
                         change("z", nullptr, false)}));
  EXPECT_EQ(store->length(), 0u);
}

TEST_F(StoreTest, ReloadTakesTheFileAndDropsUnsavedChanges) {
  write_text(file("s.json"), R"({"a": 1})");
  auto store = open("s.json");
  store->set("b", 2);
  // The file changes behind the store's back while `b` is waiting for its save.
  write_text(file("s.json"), R"({"a": 5})");
  ASSERT_TRUE(store->reload().ok());
  EXPECT_EQ(store->entries(), (std::vector<std::pair<std::string, json>>{{"a", 5}}));
  timer_->advance(1s);  // the save the dropped change had scheduled must not run
  // The text keeps its one-line layout; a save by the store would have indented it.
  EXPECT_EQ(read_text(file("s.json")), R"({"a": 5})");

  // A reload that fails leaves the values in memory as they were.
  write_text(file("s.json"), "broken");
  EXPECT_FALSE(store->reload().ok());
  EXPECT_EQ(store->get("a"), json(5));
}

TEST_F(StoreTest, FlushSavesOnlyStoresWithUnsavedChanges) {
  // This store has no autosave, yet a flush still writes its change. The other one was only
  // opened, so it gets no file.
  auto changed = open("changed.json", StoreOptions{.auto_save = std::nullopt});
  open("untouched.json");
  changed->set("a", 1);
  stores_.flush();
  EXPECT_EQ(json::parse(read_text(file("changed.json"))), json({{"a", 1}}));
  EXPECT_FALSE(std::filesystem::exists(file("untouched.json")));
}

TEST_F(StoreTest, NamesOutsideTheStoresFolderAreRefused) {
  // `a/../../b.json` climbs out once normalised, `.` names the folder itself, and `dir/` and the
  // empty name hold no file name. The error repeats the name as given.
  for (std::string name : {"", "../servers.json", "/etc/passwd", "a/../../b.json", ".", "dir/"}) {
    auto store = stores_.open(name);
    ASSERT_FALSE(store.ok()) << name;
    EXPECT_EQ(store.error(), "invalid store path " + name);
  }
  // Subfolders are allowed and need not exist beforehand; they are there once the save has run.
  auto nested = stores_.open("sub/dir/s.json");
  ASSERT_TRUE(nested.ok());
  (*nested)->set("a", 1);
  timer_->advance(100ms);
  EXPECT_TRUE(std::filesystem::exists(file("sub/dir/s.json")));
}

// A full disk while saving: the old file must survive whole and no stray file remain.
TEST(StoreFile, FailedWriteLeavesTheOldFileWhole) {
  testing::ScratchDir dir;
  auto path = dir.path() / "servers.json";
  write_text(path, R"({"kept": true})");
  std::string big(1 << 16, 'x');

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error instead.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // The text has 65536 bytes and the limit is 1024, so the write stops part way. Only the soft
  // limit is lowered, which allows it to be raised again.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the handler apply to the whole process, so they are put back before any
  // assertion can leave the function.
  auto written = write_store_file(path, big);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("cannot write"), std::string::npos) << written.error();
  EXPECT_EQ(read_text(path), R"({"kept": true})");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(StoreFile, ReplacingAFolderFailsAndLeavesNoTemporaryFile) {
  testing::ScratchDir dir;
  // A file cannot take the place of a folder, so the write must fail, with the folder and its
  // content untouched.
  std::filesystem::create_directories(dir.path() / "taken" / "inside");
  EXPECT_FALSE(write_store_file(dir.path() / "taken", "{}").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken" / "inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace ambrin::shell
