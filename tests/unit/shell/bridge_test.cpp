/*
 * Feeds Bridge::receive the JSON text a page would send and reads the answers from the scripts run
 * back in that page. A message has to come from the program's own origin and be readable; then a
 * plain command goes to the dispatcher, while a "plugin:" name goes through the permission check
 * to the FacilityRegistry. BridgeTest records the dispatched calls and Page the scripts, so a test
 * can show that a message reached neither. The last tests cover PageChannel, which sends a
 * numbered series of messages to one page.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/page_channel.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

// Captures the scripts the bridge runs in the calling page.
struct Page {
  std::vector<std::string> scripts;
  // The callback keeps a pointer to this Page, so the Page has to outlive every use of the caller.
  PageCaller caller(std::string uri = "ambrin://localhost/") {
    return {"main", std::move(uri), [this](std::string s) { scripts.push_back(std::move(s)); }};
  }
};

struct BridgeTest : ::testing::Test {
  FacilityRegistry registry;
  std::vector<Invocation> commands;
  bool accept = true;
  // refuse_all denies facility calls until a test sets another check. The dispatcher's result says
  // whether it took the command: with accept false it returns without replying, and the bridge
  // itself answers "not found".
  Bridge bridge{registry, refuse_all, [this](const Invocation& call, const Reply& reply) {
                  commands.push_back(call);
                  if (accept) reply(json("done"));
                  return accept;
                }};
  Page page;
};

TEST_F(BridgeTest, CommandsGoToTheDispatcherAndAnswerThePage) {
  bridge.receive(page.caller(), R"({"id":7,"cmd":"install","args":{"id":"x"}})");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].command, "install");
  EXPECT_EQ(commands[0].window_label, "main");
  // The origin is the page's address without its path, here without the final slash.
  EXPECT_EQ(commands[0].origin, "ambrin://localhost");
  EXPECT_EQ(commands[0].args, json({{"id", "x"}}));
  EXPECT_EQ(page.scripts,
            std::vector<std::string>{R"(window.__AMBRIN_IPC__.__settle(7,true,"done"))"});
}

TEST_F(BridgeTest, UnknownCommandIsNotFound) {
  accept = false;
  bridge.receive(page.caller(), R"({"id":1,"cmd":"Stop"})");
  EXPECT_EQ(page.scripts,
            std::vector<std::string>{
                R"(window.__AMBRIN_IPC__.__settle(1,false,"Command Stop not found"))"});
}

TEST_F(BridgeTest, ForeignPagesAndMalformedMessagesReachNothing) {
  for (const char* uri : {"https://example.com/", "ambrin://localhost.example.com/", "about:blank",
                          "file:///index.html"}) {
    bridge.receive(page.caller(uri), R"({"id":1,"cmd":"install","args":{}})");
    bridge.receive(page.caller(uri), R"({"id":2,"cmd":"plugin:store|get","args":{}})");
  }
  // None of these yields a usable id: it is absent, negative, or the text stops right after it.
  // Without an id there is no call in the page to settle, so the bridge stays silent.
  for (const char* text :
       {"", "not json", "[]", R"({"cmd":"stop"})", R"({"id":-1,"cmd":"stop"})", "{\"id\":1"}) {
    bridge.receive(page.caller(), text);
  }
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(page.scripts.empty());
}

// Half of a surrogate pair has no UTF-8 form, so each one becomes U+FFFD, in keys as well as
// values; "c" holds two halves and an A and gives two replacements and the A. A complete pair is
// kept, and so is an escaped backslash followed by "ud800", which is ordinary text.
TEST_F(BridgeTest, LoneSurrogatesArriveAsReplacementCharacters) {
  bridge.receive(
      page.caller(),
      R"({"id":3,"cmd":"install","args":{"a":"x\ud800y","b":"\udc00","\udbff":"\\ud800",)"
      R"("pair":"\ud83d\ude00","c":"\ud800\ud800\u0041"}})");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].args, json({{"a", "x\uFFFDy"},
                                    {"b", "\uFFFD"},
                                    {"\uFFFD", "\\ud800"},
                                    {"pair", "\U0001F600"},
                                    {"c", "\uFFFD\uFFFDA"}}));
  EXPECT_EQ(page.scripts.size(), 1u);
}

// A message whose id can be read is answered even when it cannot be carried out.
TEST_F(BridgeTest, UnreadableMessagesWithAnIdAreAnswered) {
  std::string objects;
  // A parser that calls itself once per level could run out of stack on this, so the depth has to
  // be limited during reading or before it.
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(100000, '}');
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string too_deep = "invalid message: nested deeper than 128 levels";
  for (const Case& c : std::vector<Case>{
           {R"({"id":1,"cmd":5})", "invalid message: no command name"},
           {R"({"id":2,"args":{}})", "invalid message: no command name"},
           {R"({"id":3,"cmd":"stop","args":{"x":tru}})",
            "invalid message: cannot be read as a JSON object"},
           {R"({"id":4,"cmd":"stop","args":{"x":"\q"}})",
            "invalid message: cannot be read as a JSON object"},
           {R"({"id":5,"cmd":"stop","args":)" + std::string(100000, '[') +
                std::string(100000, ']') + "}",
            too_deep},
           {R"({"id":6,"cmd":"plugin:log|log","args":)" + objects + "}", too_deep},
           {R"({"id":7,"cmd":"stop","args":{"x":)" + std::string(128, '[') + std::string(128, ']') +
                "}}",
            too_deep},
       }) {
    // Cleared in each round, so that a size of 1 means exactly one answer to this message.
    page.scripts.clear();
    bridge.receive(page.caller(), c.text);
    // The opening {"id": is 6 characters long, so the id runs from index 6 to the first comma. A
    // new case has to start in the same way.
    const auto id = c.text.substr(6, c.text.find(',') - 6);
    ASSERT_EQ(page.scripts.size(), 1u) << id;
    EXPECT_EQ(page.scripts[0],
              "window.__AMBRIN_IPC__.__settle(" + id + ",false,\"" + c.error + "\")");
  }
  EXPECT_TRUE(commands.empty());

  // The deepest accepted message: 128 levels, the outer object counted.
  bridge.receive(page.caller(), R"({"id":8,"cmd":"stop","args":{"x":)" + std::string(126, '[') +
                                    std::string(126, ']') + "}}");
  // The outer object, args and 126 arrays make 128 levels. The refused case with 128 arrays has
  // 130.
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(BridgeTest, FacilityOperationsPassThePermissionCheckFirst) {
  int calls = 0;
  registry.add("plugin:store|get", [&](const Invocation& call, Reply reply) {
    ++calls;
    reply(json::array({call.args["key"], true}));
  });
  bridge.receive(page.caller(), R"({"id":1,"cmd":"plugin:store|get","args":{"key":"k"}})");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(
      page.scripts.back(),
      R"(window.__AMBRIN_IPC__.__settle(1,false,"Command plugin:store|get not allowed by ACL"))");

  std::vector<Invocation> checked;
  bridge.set_permission_check([&](const Invocation& call) -> Result<void> {
    checked.push_back(call);
    return {};
  });
  bridge.receive(page.caller(), R"({"id":2,"cmd":"plugin:store|get","args":{"key":"k"}})");
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0].origin, "ambrin://localhost");
  EXPECT_EQ(page.scripts.back(), R"(window.__AMBRIN_IPC__.__settle(2,true,["k",true]))");

  // Nothing is registered under this name. The call passes the check and fails only at the lookup,
  // so its error differs from a refusal.
  bridge.receive(page.caller(), R"({"id":3,"cmd":"plugin:store|set","args":{}})");
  EXPECT_EQ(
      page.scripts.back(),
      R"(window.__AMBRIN_IPC__.__settle(3,false,"Command plugin:store|set is allowed but not available"))");
  // Facility calls do not fall through to the dispatcher, even when they fail.
  EXPECT_TRUE(commands.empty());
}

// "bytes" takes the place of "args" and arrives as a binary JSON value, not as an array of
// numbers.
TEST_F(BridgeTest, RawBodiesArriveAsBinaryArguments) {
  bridge.receive(page.caller(), R"({"id":4,"cmd":"uninstall","bytes":[1,2,255]})");
  ASSERT_EQ(commands.size(), 1u);
  ASSERT_TRUE(commands[0].args.is_binary());
  EXPECT_EQ(commands[0].args.get_binary(), (std::vector<std::uint8_t>{1, 2, 255}));
}

TEST(PageChannel, NumbersMessagesAndEndsWithTheNextIndex) {
  std::vector<std::string> scripts;
  {
    ChannelPtr channel =
        std::make_shared<PageChannel>(12, [&](std::string s) { scripts.push_back(std::move(s)); });
    channel->send("line 1\n");
    ChannelPtr second_handle = channel;
    // Dropping one of two handles sends nothing. The end marker comes when the last one goes at
    // the close of the block, and its index 2 is the number of messages sent before it.
    channel.reset();
    second_handle->send(json{{"exit", 0}});
    EXPECT_EQ(scripts.size(), 2u);
  }
  EXPECT_EQ(scripts, (std::vector<std::string>{
                         R"(window.__AMBRIN_IPC__.__frame(12,{"index":0,"message":"line 1\n"}))",
                         R"(window.__AMBRIN_IPC__.__frame(12,{"index":1,"message":{"exit":0}}))",
                         R"(window.__AMBRIN_IPC__.__frame(12,{"end":true,"index":2}))"}));
}

TEST(PageScripts, AnyTextReachesThePageIntact) {
  // Line separators end a script line in old engines; invalid UTF-8 must not throw.
  std::vector<std::string> scripts;
  PageChannel channel(1, [&](std::string s) { scripts.push_back(std::move(s)); });
  channel.send(std::string("a\xe2\x80\xa8") + "\xff");
  EXPECT_EQ(scripts[0],
            R"(window.__AMBRIN_IPC__.__frame(1,{"index":0,"message":"a\u2028\ufffd"}))");
}

}  // namespace
}  // namespace ambrin::shell
