/*
 * Checks how the records of two stores, the catalogue servers and the manually added ones, become
 * the gateway's configuration file. `build_gateway_config` turns the entries into a list of stdio
 * and URL servers with the help of a set of runtimes, `to_config_text` lays that list out as JSON,
 * and `write_gateway_config` does both and saves the result. The first tests use made-up runtimes
 * and compare text without touching the disk; the later ones write into scratch folders, use the
 * delivered runtimes, and finally read from stores that are open in a fake app.
 */
#include "mcp/gateway_config.hpp"

#include <gtest/gtest.h>

#include "shell/facilities/shell_facilities.hpp"
#include "support/fake_app.hpp"
#include "support/log_capture.hpp"
#include "support/runtime_home.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::mcp {
namespace {

namespace fs = std::filesystem;

// Runtimes as the gateway sees them: Node.js packages start with their entry
// script, Python packages with their virtual environment's program.
GatewayRuntimes test_runtimes() {
  // Holds the additional search path, the programs that replace bare command names, and a function
  // that finds the start command of a catalogue package. That function has three kinds of answer:
  // a command, an error for a package that cannot be started, and no value for a type that no
  // runtime serves.
  return GatewayRuntimes{
      "/opt/ambrin/node/bin:/opt/ambrin",
      {{"node", "/opt/ambrin/node/bin/node"},
       {"npm", "/opt/ambrin/node/bin/npm"},
       {"npx", "/opt/ambrin/node/bin/npx"},
       {"uv", "/opt/ambrin/uv"},
       {"uvx", "/opt/ambrin/uvx"}},
      [](const std::string& type, const fs::path& folder,
         const std::string& package) -> std::optional<Result<sidecar::SidecarCommand>> {
        if (type == "javascript") {
          // `catalogue` appends "-pkg" to the id, so the record with id "broken" ends up here.
          if (package == "broken-pkg")
            return Result<sidecar::SidecarCommand>(err("package.json: no such file"));
          return Result<sidecar::SidecarCommand>(sidecar::SidecarCommand{
              "/opt/ambrin/node/bin/node",
              {(folder / "node_modules" / package / "dist" / "index.js").string()}});
        }
        if (type == "python") {
          return Result<sidecar::SidecarCommand>(
              sidecar::SidecarCommand{(folder / ".venv" / "bin" / package).string(), {}});
        }
        return std::nullopt;
      }};
}

// A null pointer stands for a store that is not open, which differs from an open store without
// entries. The JSON library sorts object keys, so the entries come out in key order whatever their
// order in the text; the expected server and log orders below rest on this.
std::optional<StoreEntries> store(const char* json) {
  if (json == nullptr) return std::nullopt;
  StoreEntries entries;
  const auto document = nlohmann::json::parse(json);
  for (const auto& [key, value] : document.items()) entries.emplace_back(key, value);
  return entries;
}

// The fixed cache folder shows up in the expected paths: id "memory" starts from
// "/data/.cache/memory".
std::string config_text(const char* servers, const char* mcp) {
  return to_config_text(
      build_gateway_config(store(servers), store(mcp), test_runtimes(), "/data/.cache"));
}

// A catalogue record with the given pieces spliced in.
std::string catalogue(const std::string& id, const std::string& type, bool enabled,
                      const std::string& args = "{}", const std::string& properties = "{}",
                      const std::string& envs = "[]") {
  // The pieces are inserted unescaped, so callers have to pass text that is already valid inside
  // JSON. The id is used twice, once as it is and once as the start of the package name.
  return R"({"enabled":)" + std::string(enabled ? "true" : "false") +
         R"(,"installed":true,"autoUpdate":true,"args":)" + args + R"(,"metadata":{"id":")" + id +
         R"(","name":"N","type":")" + type + R"(","description":"d","package":")" + id +
         R"(-pkg","url":"u","properties":)" + properties + R"(,"envs":)" + envs + "}}";
}

// Manual servers come first, each store in the order of its keys and not of its names: "hdr",
// "key-not-used" and "py" give the ids "hdr", "files" and "py". The id comes from the record's
// name, and a manual stdio server repeats it as its package.
TEST(GatewayConfig, LaysOutTheFileExactly) {
  // In the manual stdio case "npx" is a known runtime program and is replaced by its full path,
  // while "python" is not and stays as written. The gateway's additional path overrides the value
  // "mine" that the record sets itself, and the record's other variable is kept. A catalogue
  // server without settings gets no "env" at all, yet a manual one without "args" entries still
  // gets an empty list.
  struct Case {
    const char* name;
    std::string servers;  // empty: store not open
    std::string mcp;
    std::string text;
  } cases[] = {
      {"no stores open", "", "", "{\n  \"servers\": []\n}"},
      {"nothing enabled", "{\"memory\":" + catalogue("memory", "javascript", false) + "}",
       R"({"files":{"name":"files","enabled":false,"configure":{"command":"npx","args":[]}}})",
       "{\n  \"servers\": []\n}"},
      {"one entry of each form, manual servers first",
       "{\"memory\":" + catalogue("memory", "javascript", true) + "}",
       R"({"remote":{"name":"remote","enabled":true,"configure":{"url":"https://mcp.example/sse"}}})",
       R"({
  "servers": [
    {
      "id": "remote",
      "url": "https://mcp.example/sse"
    },
    {
      "id": "memory",
      "command": "/opt/ambrin/node/bin/node",
      "package": "memory-pkg",
      "args": [
        "/data/.cache/memory/node_modules/memory-pkg/dist/index.js"
      ]
    }
  ]
})"},
      {"manual stdio servers: runtime commands resolved, additional path set over env", "",
       R"({
         "key-not-used": {"name":"files","enabled":true,
                          "configure":{"command":"npx",
                                       "args":["-y","@scope/fs","/tmp/a \"b\"","\t\u0001é/"]}},
         "py": {"name":"py","enabled":true,
                "configure":{"command":"python","args":[],
                             "env":{"GATEWAY_ADDITIONAL_PATH":"mine","API_KEY":"k\\1"}}},
         "hdr": {"name":"hdr","enabled":true,
                 "configure":{"url":"http://127.0.0.1:9/sse","headers":{"Authorization":"Bearer t"}}}
       })",
       R"({
  "servers": [
    {
      "id": "hdr",
      "url": "http://127.0.0.1:9/sse",
      "headers": {
        "Authorization": "Bearer t"
      }
    },
    {
      "id": "files",
      "command": "/opt/ambrin/node/bin/npx",
      "package": "files",
      "args": [
        "-y",
        "@scope/fs",
        "/tmp/a \"b\"",
        "\t\u0001é/"
      ],
      "env": {
        "GATEWAY_ADDITIONAL_PATH": "/opt/ambrin/node/bin:/opt/ambrin"
      }
    },
    {
      "id": "py",
      "command": "python",
      "package": "py",
      "args": [],
      "env": {
        "API_KEY": "k\\1",
        "GATEWAY_ADDITIONAL_PATH": "/opt/ambrin/node/bin:/opt/ambrin"
      }
    }
  ]
})"},
      {"python catalogue server without settings has no env",
       "{\"time\":" + catalogue("time", "python", true) + "}", "",
       R"({
  "servers": [
    {
      "id": "time",
      "command": "/data/.cache/time/.venv/bin/time-pkg",
      "package": "time-pkg",
      "args": []
    }
  ]
})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config_text(c.servers.empty() ? nullptr : c.servers.c_str(),
                          c.mcp.empty() ? nullptr : c.mcp.c_str()),
              c.text)
        << c.name;
  }
}

TEST(GatewayConfig, TurnsSettingsIntoArgumentsAndEnvironment) {
  // The type decides about line breaks. An array value is split at each one, so "a\nb" gives
  // "--dir", "a", "b", and "a\n" gives "--tail", "a" and an empty last piece. A string value such
  // as "1\n2" stays one argument. A property without a flag, like "plain", contributes just its
  // value.
  const std::string properties = R"({
    "dir":     {"type":"array","name":"Folders","flag":"--dir","description":"d"},
    "tail":    {"type":"array","name":"Tail","flag":"--tail","description":"d"},
    "plain":   {"type":"string","name":"Plain","description":"d"},
    "lines":   {"type":"string","name":"Lines","flag":"--lines","description":"d"},
    "verbose": {"type":"boolean","name":"Verbose","flag":"--verbose","description":"d"},
    "port":    {"type":"integer","name":"Port","flag":"--port","description":"d","default":-8123},
    "mode":    {"type":"string","name":"Mode","flag":"--mode","description":"d","default":"fast"},
    "unset":   {"type":"string","name":"Unset","flag":"--unset","description":"d"},
    "api_key": {"type":"string","name":"Key","flag":"API_KEY","description":"d"},
    "token":   {"type":"array","name":"Token","description":"d","default":"x\ny"}
  })";
  // A given value wins over the default, so "mode" is "slow" and not "fast". "port" is not given
  // and falls back to -8123, "unset" has neither and is left out, and "stray" is dropped because
  // no property describes it.
  const std::string args = R"({
    "dir":"a\nb", "tail":"a\n", "plain":"p", "lines":"1\n2", "verbose":true,
    "mode":"slow", "api_key":"sk-1", "stray":"never written"
  })";
  // Properties listed in "envs" go to the environment instead of the arguments. The variable is
  // named by the flag if there is one, so "api_key" becomes "API_KEY", and otherwise by the
  // property, as with "token". Its value keeps the line break although its type is array, since
  // splitting concerns arguments alone.
  auto text = config_text(
      ("{\"fs\":" +
       catalogue("fs", "javascript", true, args, properties, R"(["api_key","token"])") + "}")
          .c_str(),
      nullptr);
  // Each setting is one group (sorted here by the map; the gateway does not rely on the
  // order of groups): flag, then the value or an array value's pieces.
  EXPECT_EQ(text, R"({
  "servers": [
    {
      "id": "fs",
      "command": "/opt/ambrin/node/bin/node",
      "package": "fs-pkg",
      "args": [
        "/data/.cache/fs/node_modules/fs-pkg/dist/index.js",
        "--dir",
        "a",
        "b",
        "--lines",
        "1\n2",
        "--mode",
        "slow",
        "p",
        "--port",
        "-8123",
        "--tail",
        "a",
        "",
        "--verbose",
        "true"
      ],
      "env": {
        "API_KEY": "sk-1",
        "token": "x\ny"
      }
    }
  ]
})");
}

TEST(GatewayConfig, LogsAndLeavesOutEntriesItCannotUse) {
  // The capture has to exist before the configuration is built, as the messages are written during
  // that call.
  testing::LogCapture capture;
  // Each key but the last has one fault: no metadata, a fractional argument, an id that is no
  // plain folder name, an unserved type, or a package that cannot be started. The backslash id is
  // escaped twice: the C++ literal yields two backslashes in the JSON text, which parse to the
  // single one in "a\b".
  const std::string servers =
      "{\"aa-no-metadata\":{\"enabled\":true,\"installed\":true,\"args\":{}}," +
      std::string("\"bad-arg\":") + catalogue("bad-arg", "javascript", true, R"({"x":1.5})") + "," +
      "\"dots\":" + catalogue("..", "javascript", true) + "," +
      "\"slash\":" + catalogue("a/b", "javascript", true) + "," +
      "\"tail-backslash\":" + catalogue("a\\\\b", "javascript", true) + "," +
      "\"tail-colon\":" + catalogue("c:", "javascript", true) + "," +
      "\"ruby\":" + catalogue("ruby", "ruby", true) + "," +
      "\"broken\":" + catalogue("broken", "javascript", true) + "," +
      "\"zz-good\":" + catalogue("good", "python", true) + "}";
  // "m1" has a command but no "args", so it fits neither the stdio form nor the URL form.
  const char* mcp =
      R"({"m1":{"name":"m1","enabled":true,"configure":{"command":"npx"}},
          "m2":{"name":"m2","enabled":true,"configure":{"url":"http://127.0.0.1:9/sse"}}})";
  auto config = build_gateway_config(store(servers.c_str()), store(mcp), test_runtimes(), "/c");

  // One usable record is left from each store. "zz-good" sorts last, so its presence shows that
  // the earlier faults did not stop the loop.
  ASSERT_EQ(config.servers.size(), 2u);
  EXPECT_EQ(std::get<ProxySseServer>(config.servers[0]).id, "m2");
  EXPECT_EQ(std::get<ProxyStdioServer>(config.servers[1]).id, "good");
  // Records that cannot be read are logged as info, and readable ones that cannot be started as
  // errors. The messages name the store key, not the id, so the record with id ".." appears as
  // "dots". The manual store is reported first, then the catalogue in key order, which puts
  // "broken" before "dots".
  EXPECT_EQ(
      capture.lines(),
      (std::vector<std::string>{
          "ambrin_client_lib::mcp::gateway|info|Error parsing value for key m1: data did not "
          "match "
          "any variant of untagged enum McpConnectTransport",
          "ambrin_client_lib::mcp::gateway|info|Error parsing value for key aa-no-metadata: "
          "missing "
          "field `metadata`",
          "ambrin_client_lib::mcp::gateway|info|Error parsing value for key bad-arg: data did not "
          "match any variant of untagged enum ArgumentValue",
          "ambrin_client_lib::mcp::gateway|error|Leaving out server broken: package.json: no such "
          "file",
          "ambrin_client_lib::mcp::gateway|error|Leaving out server dots: catalogue id \"..\" "
          "cannot "
          "name a package folder",
          "ambrin_client_lib::mcp::gateway|error|Leaving out server ruby: no runtime serves the "
          "type "
          "\"ruby\"",
          "ambrin_client_lib::mcp::gateway|error|Leaving out server slash: catalogue id \"a/b\" "
          "cannot name a package folder",
          "ambrin_client_lib::mcp::gateway|error|Leaving out server tail-backslash: catalogue id "
          "\"a\\b\" cannot name a package folder",
          "ambrin_client_lib::mcp::gateway|error|Leaving out server tail-colon: catalogue id "
          "\"c:\" cannot name a package folder",
      }));
}

TEST(GatewayConfig, IllFormedUtf8InAProgramPathBecomesAReplacementCharacter) {
  // The byte \xff cannot occur in UTF-8, so it is replaced by U+FFFD, whose encoding is
  // \xef\xbf\xbd. The rest of the path is kept.
  ProxyConfig config{{ProxyStdioServer{"s", "/opt/\xff/node", "s", {}, {}}}};
  EXPECT_NE(to_config_text(config).find("\"command\": \"/opt/\xef\xbf\xbd/node\""),
            std::string::npos);
}

// Every text in every place of the file is escaped as the JSON library escapes it: plain
// printable ASCII as it is, quotes, backslashes, control characters and DEL, well-formed
// multi-byte UTF-8, and ill-formed bytes (a lone byte, a cut sequence, an overlong one).
TEST(GatewayConfig, EscapesEveryTextAsTheJsonLibraryDoes) {
  const std::vector<std::string> texts = {"",
                                          "plain ascii ~!",
                                          "quote \"",
                                          "back\\slash",
                                          "tab\t",
                                          "line\n",
                                          "unit \x1f",
                                          "space \x20",
                                          "del \x7f",
                                          "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                                          "lone \xff",
                                          "stray \x80",
                                          "cut \xe2\x82 x",
                                          "overlong \xc0\xaf",
                                          "cut at end \xf0\x9f"};
  ProxyConfig config;
  // The ordered JSON type keeps keys in the order they are added, as the file does. The plain type
  // would sort them and put "args" before "id". The environment and headers are sorted all the
  // same, because they come from a `std::map`.
  nlohmann::ordered_json expected_servers = nlohmann::ordered_json::array();
  // Each of the 15 texts makes one stdio and one URL server, so 30 entries are compared, with the
  // text used as value and as map key alike.
  for (const auto& t : texts) {
    // The second argument puts a separator after the text, so an escaping slip at its end would be
    // noticed too.
    const std::vector<std::string> args{t, "a"};
    const std::map<std::string, std::string> env{{t, t}, {"k", t}};
    config.servers.push_back(ProxyStdioServer{t, t, t, args, env});
    config.servers.push_back(ProxySseServer{t, t, {{t, t}}});
    nlohmann::ordered_json stdio;
    stdio["id"] = t;
    stdio["command"] = t;
    stdio["package"] = t;
    stdio["args"] = args;
    stdio["env"] = env;
    expected_servers.push_back(stdio);
    nlohmann::ordered_json sse;
    sse["id"] = t;
    sse["url"] = t;
    sse["headers"] = std::map<std::string, std::string>{{t, t}};
    expected_servers.push_back(sse);
  }
  nlohmann::ordered_json expected;
  expected["servers"] = expected_servers;
  EXPECT_EQ(to_config_text(config),
            expected.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TEST(GatewayConfig, WritesTheFileForTheUserAloneAndAnswersItsPath) {
  testing::ScratchDir temp;
  AppPaths paths;
  paths.data_home = temp.path();
  paths.identifier = "app.test";
  // Headers and environment values can carry credentials, as this one does, which is why the
  // file's permissions matter below.
  const auto mcp = store(
      R"({"s":{"name":"s","enabled":true,"configure":{"url":"u","headers":{"X-Key":"secret"}}}})");

  auto written = write_gateway_config(paths, std::nullopt, mcp, test_runtimes());
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, temp.path() / "app.test" / "mcp-proxy" / "config.json");
  // The cache folder given here has no effect on the text, since the one server has a URL and no
  // package path.
  EXPECT_EQ(testing::read_file(*written),
            to_config_text(build_gateway_config(std::nullopt, mcp, test_runtimes(), "/unused")));
  // Read and write for the owner and nothing else, that is mode 0600.
  EXPECT_EQ(fs::status(*written).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A later write replaces the file whole.
  ASSERT_TRUE(write_gateway_config(paths, std::nullopt, std::nullopt, test_runtimes()).ok());
  // An append or a partial overwrite would leave pieces of the longer first text behind.
  EXPECT_EQ(testing::read_file(*written), "{\n  \"servers\": []\n}");
}

TEST(GatewayConfig, UnwritableFileIsAnError) {
  testing::ScratchDir temp;
  AppPaths paths;
  paths.data_home = temp.path();
  paths.identifier = "app.test";
  // A file blocks the path, so the folders leading to the configuration file cannot be made.
  testing::write_file(temp.path() / "app.test", "a file where the app-data folder should be");
  auto written = write_gateway_config(paths, std::nullopt, std::nullopt, test_runtimes());
  ASSERT_FALSE(written.ok());
  // The message has to name the file that could not be written.
  EXPECT_NE(written.error().find("config.json"), std::string::npos);
}

}  // namespace
}  // namespace ambrin::mcp

namespace ambrin::mcp {
namespace {

TEST(GatewayConfig, DeliveredRuntimesGiveProgramsEntryScriptsAndTheAdditionalPath) {
  testing::RuntimeHome home;
  const auto cache = package_cache_dir(home.paths());
  // The entry script is read from the "bin" field of the package's own package.json. Its
  // "./dist/index.js" is taken relative to the package folder, and the expected path below no
  // longer contains the "./".
  testing::write_file(cache / "memory/node_modules/@mcp/memory/package.json",
                      R"({"bin":{"mcp-memory":"./dist/index.js"}})");
  const auto servers = store(("{\"memory\":" + catalogue("memory", "javascript", true) + "}")
                                 .c_str());  // package "memory-pkg": no package.json
  StoreEntries entries = *servers;
  // The helper can produce just "memory-pkg", so the package is changed to the scoped name whose
  // package.json was written above.
  entries[0].second["metadata"]["package"] = "@mcp/memory";
  // No package.json exists for this one, so its entry script cannot be found, while the Python
  // server after it needs no such file.
  entries.emplace_back("nojs", nlohmann::json::parse(catalogue("nojs", "javascript", true)));
  entries.emplace_back("time", nlohmann::json::parse(catalogue("time", "python", true)));
  const auto mcp = store(
      R"({"files":{"name":"files","enabled":true,"configure":{"command":"npx","args":["x"]}}})");

  // Called without runtimes, so the ones delivered with the program are used, located through the
  // paths.
  auto written = write_gateway_config(home.paths(), entries, mcp);
  ASSERT_TRUE(written.ok()) << written.error();
  auto config = nlohmann::json::parse(testing::read_file(*written));

  const std::string node_dir = home.node_dir().string();
  const std::string app_dir = home.paths().executable_dir.string();
  // Index 0 is the manual server, followed by the catalogue ones in the order of the entries.
  EXPECT_EQ(config["servers"][0]["command"], node_dir + "/npx");
  EXPECT_EQ(config["servers"][0]["env"]["GATEWAY_ADDITIONAL_PATH"], node_dir + ":" + app_dir);
  EXPECT_EQ(config["servers"][1]["command"], node_dir + "/node");
  EXPECT_EQ(
      config["servers"][1]["args"],
      nlohmann::json::array({(cache / "memory/node_modules/@mcp/memory/dist/index.js").string()}));
  // The Node.js server without a package.json is left out; the Python one names its program.
  ASSERT_EQ(config["servers"].size(), 3u);
  EXPECT_EQ(config["servers"][2]["command"], (cache / "time/.venv/bin/time-pkg").string());
}

TEST(GatewayConfig, MissingVersionsFileFailsTheWrite) {
  testing::RuntimeHome home;
  // The delivered runtimes depend on this file, so without it the call fails even though there is
  // no server to write.
  std::filesystem::remove(home.paths().resources() / "versions.json");
  auto written = write_gateway_config(home.paths(), std::nullopt, std::nullopt);
  EXPECT_FALSE(written.ok());
  // The failure comes before any output, so no configuration file is left behind.
  EXPECT_FALSE(std::filesystem::exists(gateway_config_path(home.paths())));
}

TEST(GatewayConfig, ReadsTheProgramsOpenStoresAsTheyAreNow) {
  testing::RuntimeHome home;
  testing::FakeApp app;
  app.set_paths(home.paths());
  auto facilities = shell::add_shell_facilities(app);
  auto& stores = facilities->stores;
  // Asks the stores for their entries on each call, so the second call sees what has been set
  // since the first.
  auto write = [&] {
    return write_gateway_config(app.paths(), stores.entries_of("servers.json"),
                                stores.entries_of("mcp.json"));
  };

  // No store open yet: no servers.
  auto written = write();
  ASSERT_TRUE(written.ok()) << written.error();
  // Stores that are not open count as having no servers and are no error.
  EXPECT_EQ(testing::read_file(*written), "{\n  \"servers\": []\n}");

  // A record set by the page counts before the store has saved it.
  auto mcp = stores.open("mcp.json");
  ASSERT_TRUE(mcp.ok()) << mcp.error();
  (*mcp)->set("remote",
              nlohmann::json::parse(
                  R"({"name":"remote","enabled":true,"configure":{"url":"http://h/sse"}})"));
  // Nothing has been saved explicitly in between, so the new server has to come from the open
  // store's memory.
  written = write();
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(testing::read_file(*written),
            "{\n  \"servers\": [\n    {\n      \"id\": \"remote\",\n      \"url\": "
            "\"http://h/sse\"\n    }\n  ]\n}");
}

}  // namespace
}  // namespace ambrin::mcp
