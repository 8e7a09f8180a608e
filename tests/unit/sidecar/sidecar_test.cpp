/*
 * Checks how the Node and uv sidecars find their runtimes, list their commands and build install
 * and launch commands. The Node folder depends on the version in resources/versions.json, or on
 * versions handed in by the caller, while uv is looked for beside the executable. A Node launch
 * also reads the installed package's package.json to choose the script to run. Most tests share a
 * scratch folder laid out like an installed program; the entry script tests work on texts alone.
 */
#include "sidecar/sidecar.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sidecar/nodejs/entry_script.hpp"
#include "sidecar/nodejs/node_sidecar.hpp"
#include "sidecar/uv/uv_sidecar.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::sidecar {
namespace {

namespace fs = std::filesystem;

// `dir` must stay the first member, because the initialisers of `paths` and `node_dir` build on it
// and members are set up in the order they are declared.
struct Runtimes : ::testing::Test {
  testing::ScratchDir dir;
  AppPaths paths{.home = dir / "home",
                 .data_home = dir / "data",
                 .config_home = dir / "config",
                 .executable_dir = dir / "app",
                 .identifier = "com.ambrin.test"};
  // The version in this name has to agree with the `node` entry written by SetUp.
  fs::path node_dir = dir / "app/resources/node/node-22.24.0-linux-x64/bin";

  void SetUp() override {
    testing::write_file(dir / "app/resources/versions.json",
                        R"({"uv": "0.9.5", "node": "22.24.0", "gateway": "0.1.0"})");
  }
};

TEST_F(Runtimes, NodeRuntimeFolderFollowsTheVersionsFileAndIsLoggedEachTime) {
  testing::LogCapture log;
  NodeSidecar node;
  EXPECT_EQ(*node.runtime_dir(paths), node_dir);
  EXPECT_EQ(*node.executable(paths), node_dir / "node");
  EXPECT_EQ(*node.commands(paths), (CommandMap{{"node", node_dir / "node"},
                                               {"npm", node_dir / "npm"},
                                               {"npx", node_dir / "npx"}}));
  // Compared as a whole line, module and level included, so a change to the log text breaks this
  // test.
  const std::string line =
      "ambrin_client_lib::sidecar::nodejs::windows|info|Detect node runtime path: \"" +
      node_dir.string() + "\"";
  // runtime_dir, executable, and commands asking twice.
  EXPECT_EQ(log.lines(), std::vector<std::string>(4, line));

  // The same NodeSidecar follows the new file, so the version is read again on each lookup and not
  // kept from the first.
  testing::write_file(dir / "app/resources/versions.json",
                      R"({"uv": "0.9.5", "node": "24.0.0", "gateway": "0.1.0"})");
  EXPECT_EQ(*node.runtime_dir(paths), dir / "app/resources/node/node-24.0.0-linux-x64/bin");
  fs::remove(dir / "app/resources/versions.json");
  // Without the file the lookup fails instead of falling back to some default version, and the
  // lookup over all sidecars fails with it.
  EXPECT_FALSE(node.runtime_dir(paths).ok());
  EXPECT_FALSE(sidecar_runtime_dirs(paths).ok());
}

TEST_F(Runtimes, VersionsGivenOnceServeEveryLookupAndEachIsStillLogged) {
  // The file is gone: only the versions given can name the folder.
  fs::remove(dir / "app/resources/versions.json");
  // 23.1.0 differs from the version SetUp wrote, so a path holding it can only come from here.
  const Versions given{.uv = "0.9.5", .node = "23.1.0", .gateway = "0.1.0"};
  const fs::path given_dir = dir / "app/resources/node/node-23.1.0-linux-x64/bin";
  testing::LogCapture log;
  EXPECT_EQ(*sidecar_runtime_dirs(paths, given), (std::vector<fs::path>{given_dir, dir / "app"}));
  EXPECT_EQ(sidecar_commands(paths, given)->at("npx"), given_dir / "npx");
  // The launch reads this file even when versions are given; an empty object is enough, as the
  // entry then falls back to index.js.
  testing::write_file(dir / "app/resources/node-pkg/node_modules/p/package.json", "{}");
  EXPECT_EQ(sidecar_for_type("javascript", given)
                ->launch_command(paths, dir / "app/resources/node-pkg", "p")
                ->program,
            (given_dir / "node").string());
  // runtime_dirs once, commands twice, launch once.
  EXPECT_EQ(log.lines().size(), 4u);
  // The versions given before are not remembered: a lookup without them needs the file again.
  EXPECT_FALSE(sidecar_runtime_dirs(paths).ok());
}

TEST_F(Runtimes, UvLivesBesideTheExecutable) {
  UvSidecar uv;
  EXPECT_EQ(*uv.runtime_dir(paths), dir / "app");
  EXPECT_EQ(*uv.commands(paths), (CommandMap{{"uv", dir / "app/uv"}, {"uvx", dir / "app/uvx"}}));
  // The expected text has no quotes, so it holds while the scratch folder's path has no blank.
  EXPECT_EQ(uv.install_command(paths, "mcp-server-time")->args[1],
            (dir / "app/uv").string() + " venv --managed-python -p 3.13 -v ; " +
                (dir / "app/uv").string() + " pip install -v mcp-server-time");
  // No file is read for the launch.
  EXPECT_EQ(*uv.launch_command(paths, dir / "pkg", "mcp-server-time"),
            (SidecarCommand{(dir / "pkg/.venv/bin/mcp-server-time").string(), {}}));
}

TEST_F(Runtimes, LookupsGoOverNodeThenUv) {
  // The order matters to whoever searches these folders one after another: Node's comes first.
  EXPECT_EQ(*sidecar_runtime_dirs(paths), (std::vector<fs::path>{node_dir, dir / "app"}));
  const auto commands = *sidecar_commands(paths);
  // Three commands from Node (node, npm, npx) and two from uv (uv, uvx).
  EXPECT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands.at("npx"), node_dir / "npx");
  EXPECT_EQ(commands.at("uvx"), dir / "app/uvx");
  EXPECT_NE(dynamic_cast<NodeSidecar*>(sidecar_for_type("javascript").get()), nullptr);
  EXPECT_NE(dynamic_cast<UvSidecar*>(sidecar_for_type("python").get()), nullptr);
  // Types are matched with their exact case, and an unknown one gives null, which a caller must
  // check before use.
  EXPECT_EQ(sidecar_for_type("Python"), nullptr);
  EXPECT_EQ(sidecar_for_type(""), nullptr);
}

TEST(EntryScript, FirstBinMemberInKeyOrder) {
  struct Case {
    const char* package_json;
    std::string entry;
  } cases[] = {
      {R"({"bin": {"zz": "./z.js", "aa": "./a.js"}})", "a.js"},
      {R"({"bin": "./cli.js"})", "index.js"},
      {R"({"bin": {"x": "./dist/index.js"}})", "dist/index.js"},
      {R"({"bin": {"x": "dist/index.js"}})", "dist/index.js"},
      {R"({"bin": {"x": "./dist/./index.js"}})", "dist/index.js"},
      {R"({"bin": {"x": "lib/./x.js"}})", "lib/./x.js"},
      {R"({"bin": {"a": 5, "b": "b.js"}})", "index.js"},
      {R"({"bin": {}})", "index.js"},
      {R"({"bin": ["a.js"]})", "index.js"},
      {R"({"name": "x"})", "index.js"},
      // Only the top-level "bin" counts, the last one when it comes twice, and within it the
      // last value of a key that comes twice.
      {R"({"bin": {"a": "./first.js"}, "bin": {"b": "./second.js"}})", "second.js"},
      {R"({"bin": {"b": "./b.js"}, "bin": "./cli.js"})", "index.js"},
      {R"({"bin": {"a": "./one.js", "a": "./two.js"}})", "two.js"},
      {R"({"bin": {"a": "./one.js", "a": 5}})", "index.js"},
      {R"({"dependencies": {"a": "./no.js"}, "bin": {"b": "./b.js"}, "c": {"a": 1}})", "b.js"},
      {R"({"x": {"bin": {"a": "./nested.js"}}})", "index.js"},
      {R"([{"bin": {"a": "./in-array.js"}}])", "index.js"},
      {R"({"bin": {"a": {"b": "./deep.js"}, "c": "./c.js"}})", "index.js"},
      {R"({"bin": {"b": ["x"], "a": "./a.js", "c": {"d": 1}}})", "a.js"},
      {R"({"bin": {"z\u0061": "./escaped.js", "zb": "./zb.js"}})", "escaped.js"},
  };
  for (const auto& c : cases) {
    auto entry = entry_from_package_json(c.package_json);
    ASSERT_TRUE(entry.ok()) << c.package_json << ": " << entry.error();
    EXPECT_EQ(*entry, c.entry) << c.package_json;
  }
}

// A text that is no JSON fails with the message the JSON library gives for it.
TEST(EntryScript, NoJsonFailsWithTheParsersMessage) {
  // Covers a bad start, an empty text, text after a complete value, an object left open and a
  // trailing comma.
  for (const char* text : {"{not json", "", "{} trailing", R"({"bin": {"a": "x"})", "[1,]"}) {
    std::string expected;
    try {
      (void)nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      // Taken from the library at run time, so the test does not depend on the wording of one
      // release of it.
      expected = e.what();
    }
    // Guards the list itself: a text the library accepts would leave nothing to compare with.
    ASSERT_FALSE(expected.empty()) << text;
    auto entry = entry_from_package_json(text);
    ASSERT_FALSE(entry.ok()) << text;
    EXPECT_EQ(entry.error(), expected);
  }
}

TEST_F(Runtimes, NodeLaunchRunsTheEntryScriptOfTheInstalledPackage) {
  // A scoped name spans two folder levels under node_modules.
  testing::write_file(dir / "pkg/node_modules/@scope/server/package.json",
                      R"({"bin": {"server": "./dist/index.js"}})");
  EXPECT_EQ(*NodeSidecar().launch_command(paths, dir / "pkg", "@scope/server"),
            (SidecarCommand{(node_dir / "node").string(),
                            {(dir / "pkg/node_modules/@scope/server/dist/index.js").string()}}));

  // `main` is not consulted; without `bin` the entry is index.js.
  testing::write_file(dir / "pkg/node_modules/plain/package.json", R"({"main": "x.js"})");
  EXPECT_EQ(NodeSidecar().launch_command(paths, dir / "pkg", "plain")->args,
            std::vector<std::string>{(dir / "pkg/node_modules/plain/index.js").string()});
}

TEST_F(Runtimes, NodeLaunchFailsOnAMissingOrBrokenPackageJson) {
  auto missing = NodeSidecar().launch_command(paths, dir / "pkg", "absent");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("absent/package.json"), std::string::npos);
  // The system's reason must be in the message next to the path, so a missing file can be told
  // from a broken one.
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos)
      << missing.error();

  // A folder in the file's place. Linux lets a directory be opened for reading and fails only at
  // the read, so this reaches a different failure than the missing file.
  std::filesystem::create_directories(dir / "pkg/node_modules/folder/package.json");
  auto folder = NodeSidecar().launch_command(paths, dir / "pkg", "folder");
  ASSERT_FALSE(folder.ok());
  EXPECT_NE(folder.error().find("folder/package.json\": Is a directory"), std::string::npos)
      << folder.error();

  // The parser's message alone would not say which package is broken, so the path must be there
  // too.
  testing::write_file(dir / "pkg/node_modules/broken/package.json", "{not json");
  auto broken = NodeSidecar().launch_command(paths, dir / "pkg", "broken");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().find("broken/package.json"), std::string::npos);
  EXPECT_NE(broken.error().find("parse error"), std::string::npos);
}

}  // namespace
}  // namespace ambrin::sidecar
