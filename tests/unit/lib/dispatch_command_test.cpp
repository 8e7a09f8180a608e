/*
 * Sends invocations through dispatch_command and checks the answer handed to the callback. The
 * path under test runs from an exact name match through a spawned task, which reads the arguments
 * in order, to the body, whose result becomes a JSON answer or an error text. Dispatch holds the
 * bodies and the host that a test adjusts before it calls. An unknown name is refused without an
 * answer, while a known name is taken and answered even if its arguments are wrong or its body is
 * not set.
 */
#include "lib/dispatch_command.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ambrin::lib {
namespace {

using nlohmann::json;
using Answer = shell::CommandAnswer;

// Runs tasks inline and records the bodies that ran.
struct Dispatch {
  // Filled by the bodies a test installs, not by the dispatcher, so it stays empty unless such a
  // body really ran.
  std::vector<std::string> ran;
  // Bodies start unset and a test assigns those it needs; calling an unset one gives the "not
  // available in this build" error.
  std::shared_ptr<CommandBodies> bodies = std::make_shared<CommandBodies>();
  // Running the task at once means the answer is there when dispatch_command returns, which call
  // depends on. A test that queues tasks must call dispatch_command itself.
  CommandHost host{.spawn = [](std::function<void()> task) { task(); },
                   .channel = [](const std::string&, std::uint32_t) { return nullptr; }};

  // The answer, or nothing when the dispatcher refused the name.
  std::optional<Result<Answer>> call(const std::string& command, json args = json::object()) {
    // Two layers: the outer optional is empty when the name was refused, and the inner Result
    // tells an answer from an error.
    std::optional<Result<Answer>> answer;
    shell::Invocation invocation{"main", "ambrin://localhost", command, std::move(args)};
    // The callback refers to the local answer, which is valid because the task finishes inside
    // this call.
    bool taken = dispatch_command(bodies, host, invocation, [&](Result<Answer> result) {
      answer.emplace(std::move(result));
    });
    // A refused name must not call back, and a taken one must have answered.
    EXPECT_EQ(taken, answer.has_value()) << command;
    return answer;
  }
};

// Gives the same marker for a refused name and for a success, so a comparison with an expected
// error fails with readable output instead of reading an absent error.
std::string error_of(const std::optional<Result<Answer>>& answer) {
  if (!answer || answer->ok()) return "<no error>";
  return answer->error();
}

TEST(DispatchCommand, MatchesNamesExactly) {
  Dispatch d;
  // Near misses in case, spaces, a trailing newline, a suffix or a hyphen for an underscore. No
  // body is set, so a wrongly accepted name would come back with an error answer and not pass as
  // refused.
  for (const char* name : {"Stop", "stop ", " stop", "", "foo", "STOP", "reload\n", "plugin:x|y",
                           "read_servers2", "open-settings", "catalogue_stamp"}) {
    EXPECT_FALSE(d.call(name)) << name;
  }
}

TEST(DispatchCommand, ConvertsBodyResultsToAnswers) {
  Dispatch d;
  d.bodies->stop = [&] { d.ran.push_back("stop"); };
  d.bodies->reload = [] { return std::string("started"); };
  d.bodies->read_servers = [] { return std::string("{}"); };
  d.bodies->uninstall = [](std::string id) { return "uninstalled " + id; };
  d.bodies->connects = []() -> Result<Answer> {
    // The outer braces list the array's elements and the next pair encloses one record, which
    // gives an array holding a single object.
    return Answer::array({{{"id", "cursor"}, {"enabled", true}}});
  };
  d.bodies->open_settings = [] { return Result<void>{}; };
  // The first parameter arrives under the key clientId, not id. A successful Result without a
  // value is answered with null, and the body's error text is passed on without a prefix.
  d.bodies->change_connect = [](std::string id, bool enabled) -> Result<void> {
    if (id == "nobody") return err("Client nobody not found");
    return enabled ? Result<void>{} : err("off");
  };

  EXPECT_EQ(d.call("stop")->value(), Answer(nullptr));
  // Arguments that the command does not know are ignored, and the body still runs, as the count of
  // two below shows.
  EXPECT_EQ(d.call("stop", {{"extra", 1}})->value(), Answer(nullptr));
  EXPECT_EQ(d.ran.size(), 2u);
  EXPECT_EQ(d.call("reload")->value(), Answer("started"));
  // A text answer is a JSON string, even when it holds JSON.
  EXPECT_EQ(d.call("read_servers")->value(), Answer("{}"));
  EXPECT_EQ(d.call("uninstall", {{"id", "a"}})->value(), Answer("uninstalled a"));
  // A record keeps its members in the order its body wrote them.
  EXPECT_EQ(d.call("connects")->value().dump(), R"([{"id":"cursor","enabled":true}])");
  EXPECT_EQ(d.call("open_settings")->value(), Answer(nullptr));
  EXPECT_EQ(d.call("change_connect", {{"clientId", "cursor"}, {"enabled", true}})->value(),
            Answer(nullptr));
  EXPECT_EQ(error_of(d.call("change_connect", {{"clientId", "nobody"}, {"enabled", true}})),
            "Client nobody not found");
}

// The bodies record their runs, so the empty list at the end proves that each error was found
// before its body was called.
TEST(DispatchCommand, ArgumentErrorsStopBeforeTheBody) {
  Dispatch d;
  d.bodies->uninstall = [&](std::string) {
    d.ran.push_back("uninstall");
    return std::string("uninstalled");
  };
  d.bodies->change_connect = [&](std::string, bool) {
    d.ran.push_back("change_connect");
    return Result<void>{};
  };
  struct Case {
    std::string command;
    // Usually an object. An array is not read by position, so ["a"] counts as lacking the key id,
    // and a binary payload has its own message. A null value counts as present with the wrong
    // type.
    json args;
    std::string error;
  } cases[] = {
      {"uninstall",
       {{"id", 5}},
       "invalid args `id` for command `uninstall`: invalid type: integer `5`, expected a string"},
      {"uninstall",
       {{"id", nullptr}},
       "invalid args `id` for command `uninstall`: invalid type: null, expected a string"},
      {"uninstall", json::object(),
       "invalid args `id` for command `uninstall`: command uninstall missing required key id"},
      {"uninstall", json::array({"a"}),
       "invalid args `id` for command `uninstall`: command uninstall missing required key id"},
      {"uninstall", json::binary({1, 2}),
       "invalid args `id` for command `uninstall`: command uninstall expected a value for key id "
       "but the IPC call used a bytes payload"},
      {"change_connect",
       {{"enabled", true}},
       "invalid args `clientId` for command `change_connect`: command change_connect missing "
       "required key clientId"},
      // clientId is read first, so its error wins.
      {"change_connect",
       {{"clientId", 1}},
       "invalid args `clientId` for command `change_connect`: invalid type: integer `1`, expected "
       "a string"},
      {"change_connect",
       {{"clientId", "cursor"}, {"enabled", "true"}},
       "invalid args `enabled` for command `change_connect`: invalid type: string \"true\", "
       "expected a boolean"},
      {"change_connect",
       {{"clientId", "cursor"}, {"enabled", 1.5}},
       "invalid args `enabled` for command `change_connect`: invalid type: floating point `1.5`, "
       "expected a boolean"},
      {"change_connect",
       {{"clientId", "cursor"}, {"enabled", json::array()}},
       "invalid args `enabled` for command `change_connect`: invalid type: sequence, expected a "
       "boolean"},
      {"change_connect",
       {{"clientId", "cursor"}},
       "invalid args `enabled` for command `change_connect`: command change_connect missing "
       "required key enabled"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(d.call(c.command, c.args)), c.error) << c.args.dump();
  }
  EXPECT_TRUE(d.ran.empty());
}

// The members are listed in the order that the array form in the next test follows: id, name,
// type, description, package, url.
const json kMeta = {{"id", "memory"},         {"name", "Memory"},
                    {"type", "npm"},          {"description", "Remembers"},
                    {"package", "@x/memory"}, {"url", "https://example.com"}};

TEST(DispatchCommand, InstallReadsMetadataThenItsChannel) {
  Dispatch d;
  // Notes each request for a channel as the caller's label and the parsed id, to show what the
  // dispatcher passes and that failing calls open none.
  std::vector<std::pair<std::string, std::uint32_t>> opened;
  d.host.channel = [&](const std::string& label, std::uint32_t id) -> shell::ChannelPtr {
    opened.emplace_back(label, id);
    return nullptr;
  };
  d.bodies->install = [&](const McpServerMeta& meta, shell::ChannelPtr) {
    d.ran.push_back(meta.id);
    return std::string("installed");
  };

  // The digits after the prefix are the id, so this opens channel 12 for "main", the label that
  // call puts into the invocation.
  EXPECT_EQ(d.call("install", {{"metadata", kMeta}, {"channel", "__CHANNEL__:12"}})->value(),
            Answer("installed"));
  // The array form of the record is accepted too.
  json as_array = {"memory", "Memory", "npm", "Remembers", "@x/memory", "https://example.com"};
  // A leading plus sign is accepted: "+3" gives id 3.
  EXPECT_EQ(d.call("install", {{"metadata", as_array}, {"channel", "__CHANNEL__:+3"}})->value(),
            Answer("installed"));
  EXPECT_EQ(opened,
            (std::vector<std::pair<std::string, std::uint32_t>>{{"main", 12}, {"main", 3}}));
  EXPECT_EQ(d.ran, (std::vector<std::string>{"memory", "memory"}));

  // A copy, since kMeta is shared and constant. The row that uses it also has a bad channel, and
  // expects the metadata error because metadata is read first.
  json no_package = kMeta;
  no_package.erase("package");
  // A channel that is text in the wrong form gets its own message, while a number or a missing key
  // gets the usual argument error. The id 4294967296 is 2 to the power 32, one more than a 32-bit
  // id can hold.
  struct Case {
    json args;
    std::string error;
  } cases[] = {
      {{{"channel", "__CHANNEL__:1"}},
       "invalid args `metadata` for command `install`: command install missing required key "
       "metadata"},
      {{{"metadata", no_package}, {"channel", "abc"}},
       "invalid args `metadata` for command `install`: missing field `package`"},
      {{{"metadata", kMeta}, {"channel", "abc"}},
       "invalid channel value `abc`, expected a string in the `__CHANNEL__:ID` format"},
      {{{"metadata", kMeta}, {"channel", "__CHANNEL__:4294967296"}},
       "invalid channel value `__CHANNEL__:4294967296`, expected a string in the `__CHANNEL__:ID` "
       "format"},
      {{{"metadata", kMeta}, {"channel", 12}},
       "invalid args `channel` for command `install`: invalid type: integer `12`, expected a "
       "string"},
      {{{"metadata", kMeta}},
       "invalid args `channel` for command `install`: command install missing required key "
       "channel"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(d.call("install", c.args)), c.error) << c.args.dump();
  }
  // Both counts still stem from the two successful calls above, so no failing row ran the body or
  // opened a channel.
  EXPECT_EQ(d.ran.size(), 2u);
  EXPECT_EQ(opened.size(), 2u);
}

// The arguments are read before the body is looked up, so a bad id for the unset uninstall body
// gives the argument error and not the message about the build.
TEST(DispatchCommand, BodiesNotBuiltAnswerClearly) {
  Dispatch d;
  EXPECT_EQ(error_of(d.call("reload")), "Command reload is not available in this build");
  EXPECT_EQ(
      error_of(d.call("uninstall", {{"id", 5}})),
      "invalid args `id` for command `uninstall`: invalid type: integer `5`, expected a string");
}

TEST(DispatchCommand, EveryInvocationIsItsOwnTask) {
  Dispatch d;
  std::vector<std::function<void()>> queued;
  // Replaces the inline spawn with a queue, so the test can look at the state between dispatching
  // and running.
  d.host.spawn = [&](std::function<void()> task) { queued.push_back(std::move(task)); };
  d.bodies->reload = [] { return std::string("started"); };
  std::vector<Answer> answers;
  shell::Invocation reload{"main", "ambrin://localhost", "reload"};
  for (int i = 0; i < 2; ++i) {
    // The name is accepted at once, before the body has run. The callback refers to answers, so
    // the queued tasks must run while that list is alive.
    EXPECT_TRUE(dispatch_command(d.bodies, d.host, reload,
                                 [&](Result<Answer> r) { answers.push_back(r.value()); }));
  }
  EXPECT_TRUE(answers.empty());  // nothing runs on the dispatching thread
  // Two invocations of the same command give two tasks; they are not merged.
  ASSERT_EQ(queued.size(), 2u);
  for (auto& task : queued) task();
  EXPECT_EQ(answers, (std::vector<Answer>{"started", "started"}));
}

}  // namespace
}  // namespace ambrin::lib
