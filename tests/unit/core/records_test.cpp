/*
 * Tests how JSON values become the program's records and how transports are written back. Small
 * helpers build valid JSON around one varied part, so a case shows just what matters to it.
 * Failures run through one templated fixture that compares the complete error text, while
 * successes are checked field by field. Records are read from objects and from arrays of fields in
 * order, and the tests cover both forms. The later groups build on the earlier ones: a server
 * holds an entry as its metadata, and a manual server holds a transport.
 */
#include "core/records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ambrin {
namespace {

using json_read::read;
using nlohmann::json;

// The six required texts as bare members without braces, so that more members can be put after
// them.
const std::string kTexts =
    R"("id":"srv","name":"Server","type":"javascript","description":"d","package":"pkg","url":"u")";

// Gives a complete entry. `extra` is one or more further members without a leading comma, since
// the comma is added here; an empty `extra` leaves it out, because JSON allows no trailing comma.
std::string entry(const std::string& extra = "") {
  return "{" + kTexts + (extra.empty() ? "" : "," + extra) + "}";
}

// Wraps `members` in a property "p" that already has its required type, name and description,
// inside an otherwise valid entry. An error can then come just from the members under test.
std::string property(const std::string& members) {
  return entry(R"("properties":{"p":{"type":"string","name":"P","description":"d")" +
               (members.empty() ? "" : "," + members) + "}}");
}

// `error` is compared whole, so a change of wording in the readers shows up here.
struct FailCase {
  std::string label;
  std::string json_text;
  std::string error;
};

// GoogleTest finds this function through the namespace of its argument and uses it when it prints
// a parameter, so a failing case is shown by its label.
void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.label;
}

// One check for several record types. TEST_P builds names from its fixture's name and so needs a
// plain identifier, which is why each record type gets an alias before its tests.
template <class T>
class FailTest : public ::testing::TestWithParam<FailCase> {
 protected:
  void check() {
    // Malformed JSON would throw here, before the reader is reached. The cases are therefore
    // well-formed and wrong just in their content.
    auto r = read<T>(json::parse(GetParam().json_text));
    // Has to stop the check, because error() is meaningful just for a failed result.
    ASSERT_FALSE(r.ok()) << GetParam().json_text;
    EXPECT_EQ(r.error(), GetParam().error);
  }
};

using MetaFails = FailTest<McpServerMeta>;
TEST_P(MetaFails, GivesTheErrorText) {
  check();
}

// An untagged value names no variant, so the text is the same whichever value failed to fit.
const std::string kNoVariantArgument =
    "data did not match any variant of untagged enum ArgumentValue";

// Several cases fix which of two errors wins. Object keys are visited in sorted order, so with
// name 2 and id 1 the integer 1 is reported. A wrong value is reported before a missing key, and
// of the missing keys the first in the record's declaration: with url, type and id present, that
// is name. Integers must fit in a signed 64-bit value, and 1.0 counts as floating point. Null is
// refused for a collection, although leaving the collection out is allowed.
INSTANTIATE_TEST_SUITE_P(
    Entries, MetaFails,
    ::testing::Values(
        FailCase{"not a record", R"("abc")",
                 R"(invalid type: string "abc", expected struct McpServerMeta)"},
        FailCase{"null", "null", "invalid type: null, expected struct McpServerMeta"},
        FailCase{"key case matters",
                 R"({"ID":"x","name":"n","type":"t","description":"d","package":"p","url":"u"})",
                 "missing field `id`"},
        FailCase{"first missing in declaration order", R"({"url":"u","type":"t","id":"i"})",
                 "missing field `name`"},
        FailCase{"first faulty key in sorted order", R"({"name":2,"id":1})",
                 "invalid type: integer `1`, expected a string"},
        FailCase{"faulty value before missing key", R"({"url":false})",
                 "invalid type: boolean `false`, expected a string"},
        FailCase{"properties null", entry(R"("properties":null)"),
                 "invalid type: null, expected a map"},
        FailCase{"envs a string", entry(R"("envs":"API_KEY")"),
                 R"(invalid type: string "API_KEY", expected a sequence)"},
        FailCase{"envs element", entry(R"("envs":[1.5])"),
                 "invalid type: floating point `1.5`, expected a string"},
        FailCase{"required null", entry(R"("required":null)"),
                 "invalid type: null, expected a sequence"},
        FailCase{"property a string", entry(R"("properties":{"p":"x"})"),
                 R"(invalid type: string "x", expected struct McpServerArgMeta)"},
        FailCase{"property of five elements",
                 entry(R"("properties":{"p":["a","b",null,"d",null]})"),
                 "invalid length 5, expected struct McpServerArgMeta with 6 elements"},
        FailCase{"property without name",
                 entry(R"("properties":{"p":{"type":"t","description":"d"}})"),
                 "missing field `name`"},
        FailCase{"property type null", entry(R"("properties":{"p":{"type":null}})"),
                 "invalid type: null, expected a string"},
        FailCase{"flag a number", property(R"("flag":7)"),
                 "invalid type: integer `7`, expected a string"},
        FailCase{"default 1.5", property(R"("default":1.5)"), kNoVariantArgument},
        FailCase{"default 1.0", property(R"("default":1.0)"), kNoVariantArgument},
        FailCase{"default 1e3", property(R"("default":1e3)"), kNoVariantArgument},
        FailCase{"default beyond i64", property(R"("default":9223372036854775808)"),
                 kNoVariantArgument},
        FailCase{"default below i64", property(R"("default":-9223372036854775809)"),
                 kNoVariantArgument},
        FailCase{"default an array", property(R"("default":[])"), kNoVariantArgument},
        FailCase{"default an object", property(R"("default":{})"), kNoVariantArgument},
        FailCase{"array of five", R"(["a","b","c","d","e"])",
                 "invalid length 5, expected struct McpServerMeta with 9 elements"},
        FailCase{"empty array", "[]",
                 "invalid length 0, expected struct McpServerMeta with 9 elements"},
        FailCase{"array of ten", R"(["a","b","c","d","e","f",{},[],[],1])",
                 "invalid length 10, expected fewer elements in array"},
        FailCase{"array element null for a collection", R"(["a","b","c","d","e","f",null])",
                 "invalid type: null, expected a map"},
        FailCase{"array element wrong type", R"(["a","b",3,"d","e","f"])",
                 "invalid type: integer `3`, expected a string"}));

TEST(McpServerMeta, ReadsTheSixTextsWithEmptyCollections) {
  // "author" and "anyOf" are not fields of the record, so neither their values nor a null there
  // has any effect.
  auto r = read<McpServerMeta>(json::parse(entry(R"("author":{"x":[1,2]},"anyOf":null)")));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->id, "srv");
  EXPECT_EQ(r->name, "Server");
  EXPECT_EQ(r->type, "javascript");
  EXPECT_EQ(r->package, "pkg");
  EXPECT_EQ(r->url, "u");
  EXPECT_TRUE(r->properties.empty());
  EXPECT_TRUE(r->envs.empty());
  EXPECT_TRUE(r->required.empty());
  // An empty collection and one that was left out give equal records.
  EXPECT_EQ(*r, *read<McpServerMeta>(json::parse(entry(R"("properties":{})"))));
  // The array form of the same six texts reads alike.
  auto array = read<McpServerMeta>(json::parse(R"(["srv","Server","javascript","d","pkg","u"])"));
  // The array lists id, name, type, description, package and url in that order, and the three
  // collections are left off.
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(*array, *r);
}

TEST(McpServerMeta, ReadsPropertiesAndSets) {
  // The property "arr" uses the array form, which needs all six elements: the optional ones in the
  // middle are null and the default comes last. The others use the object form, where optional
  // members may be missing or null.
  auto r = read<McpServerMeta>(json::parse(entry(R"(
      "envs":["KEY","KEY","OTHER"], "required":["KEY"],
      "properties":{
        "port":{"type":"integer","name":"Port","description":"d","default":8123,"format":"x"},
        "host":{"type":"string","name":"Host","description":"d","default":"8123","flag":null},
        "debug":{"type":"boolean","name":"Debug","description":"d","default":true,
                 "flag":"--debug","placeholder":"p"},
        "none":{"type":"string","name":"N","description":"d","default":null},
        "arr":["array","A",null,"d",null,-9223372036854775808]})")));
  ASSERT_TRUE(r.ok()) << r.error();
  // "KEY" was listed twice and is kept once, without an error.
  EXPECT_EQ(r->envs, (std::set<std::string>{"KEY", "OTHER"}));
  EXPECT_EQ(r->required, (std::set<std::string>{"KEY"}));
  const auto& p = r->properties;
  ASSERT_EQ(p.size(), 5u);
  // The default keeps its JSON type: the number 8123 is an integer here, while "8123" for the host
  // stays a text. The property's declared type has no influence on this.
  EXPECT_EQ(p.at("port").default_value, ArgumentValue{std::int64_t{8123}});
  EXPECT_EQ(p.at("host").default_value, ArgumentValue{std::string("8123")});
  // The flag was null and the placeholder was absent; both read as no value.
  EXPECT_EQ(p.at("host").flag, std::nullopt);
  EXPECT_EQ(p.at("host").placeholder, std::nullopt);
  EXPECT_EQ(p.at("debug").default_value, ArgumentValue{true});
  EXPECT_EQ(p.at("debug").flag, "--debug");
  EXPECT_EQ(p.at("debug").placeholder, "p");
  // A null default means that there is none, although null is not an ArgumentValue when read by
  // itself.
  EXPECT_EQ(p.at("none").default_value, std::nullopt);
  EXPECT_EQ(p.at("arr").type, "array");
  // The lowest signed 64-bit value is still accepted; one less is among the failing cases above.
  EXPECT_EQ(p.at("arr").default_value, ArgumentValue{std::int64_t{INT64_MIN}});
}

// The collections may be cut off from the end one at a time, giving arrays of 9, 8, 7 or 6
// elements, but the six texts are required. A gap in the middle is not possible, since the
// position decides the field.
TEST(McpServerMeta, ArrayFormMayLeaveOffTrailingEmptyFields) {
  for (const char* text : {R"(["i","n","t","d","p","u",{}])", R"(["i","n","t","d","p","u",{},[]])",
                           R"(["i","n","t","d","p","u",{},["E"],[]])"}) {
    auto r = read<McpServerMeta>(json::parse(text));
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_EQ(r->id, "i");
  }
}

// One value for ArgumentValue and the result expected for it.
struct ArgumentCase {
  std::string json_text;
  std::optional<ArgumentValue> value;  // nullopt: no variant fits
};

class ArgumentValueTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentValueTest, TriesTextThenIntegerThenBoolean) {
  auto r = read<ArgumentValue>(json::parse(GetParam().json_text));
  // The same body serves good and bad values: without an expected value the read has to fail, and
  // with the shared error text.
  if (GetParam().value) {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, *GetParam().value);
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kNoVariantArgument);
  }
}

// A quoted number or boolean stays a text, and the empty text is a value too. The numbers go up to
// both ends of the signed 64-bit range. 9223372036854775808 is one too many although the JSON
// library can hold it as an unsigned integer, and 1e3 is refused although it equals a whole
// number.
INSTANTIATE_TEST_SUITE_P(
    Values, ArgumentValueTest,
    ::testing::Values(ArgumentCase{R"("")", ArgumentValue{std::string()}},
                      ArgumentCase{R"("123")", ArgumentValue{std::string("123")}},
                      ArgumentCase{R"("true")", ArgumentValue{std::string("true")}},
                      ArgumentCase{"0", ArgumentValue{std::int64_t{0}}},
                      ArgumentCase{"9223372036854775807", ArgumentValue{std::int64_t{INT64_MAX}}},
                      ArgumentCase{"-9223372036854775808", ArgumentValue{std::int64_t{INT64_MIN}}},
                      ArgumentCase{"true", ArgumentValue{true}},
                      ArgumentCase{"false", ArgumentValue{false}},
                      ArgumentCase{"9223372036854775808", std::nullopt},
                      ArgumentCase{"18446744073709551615", std::nullopt},
                      ArgumentCase{"1e3", std::nullopt}, ArgumentCase{"null", std::nullopt},
                      ArgumentCase{"[]", std::nullopt}, ArgumentCase{"{}", std::nullopt}));

// The type is lost in this form: the boolean true and the text "true" both come out as "true", so
// the text alone does not tell which one it was.
TEST(ArgumentValue, TextForm) {
  EXPECT_EQ(to_text(ArgumentValue{std::string("a b")}), "a b");
  EXPECT_EQ(to_text(ArgumentValue{std::int64_t{-42}}), "-42");
  EXPECT_EQ(to_text(ArgumentValue{std::int64_t{INT64_MIN}}), "-9223372036854775808");
  EXPECT_EQ(to_text(ArgumentValue{true}), "true");
  EXPECT_EQ(to_text(ArgumentValue{false}), "false");
}

// A valid entry without collections, for use as the "metadata" of a server. It is joined into
// larger JSON text as it stands.
const std::string kMeta =
    R"({"id":"i","name":"n","type":"t","description":"d","package":"p","url":"u"})";

using ServerFails = FailTest<McpServer>;
TEST_P(ServerFails, GivesTheErrorText) {
  check();
}

// The first four cases walk through the declaration order: enabled, installed, args, metadata.
// Each leaves out a field together with a later one, or alone, and the earliest one missing is
// named. An error inside args or metadata comes out unchanged, with no hint of where it was:
// metadata with just an id gives "missing field `name`". The array form needs all four elements,
// because none of them may be left off.
INSTANTIATE_TEST_SUITE_P(
    StoreEntries, ServerFails,
    ::testing::Values(
        FailCase{"no args", R"({"enabled":true,"installed":true,"metadata":)" + kMeta + "}",
                 "missing field `args`"},
        FailCase{"enabled before installed", R"({"args":{},"metadata":)" + kMeta + "}",
                 "missing field `enabled`"},
        FailCase{"installed before args", R"({"enabled":true})", "missing field `installed`"},
        FailCase{"args before metadata", R"({"enabled":true,"installed":false})",
                 "missing field `args`"},
        FailCase{"arg of 1.5",
                 R"({"enabled":true,"installed":true,"args":{"a":"x","b":1.5},"metadata":)" +
                     kMeta + "}",
                 kNoVariantArgument},
        FailCase{"arg of null",
                 R"({"enabled":true,"installed":true,"args":{"a":null},"metadata":)" + kMeta + "}",
                 kNoVariantArgument},
        FailCase{"enabled a string", R"({"enabled":"yes"})",
                 R"(invalid type: string "yes", expected a boolean)"},
        FailCase{"metadata fails the server",
                 R"({"enabled":true,"installed":true,"args":{},"metadata":{"id":"i"}})",
                 "missing field `name`"},
        FailCase{"array of three", R"([true,true,{}])",
                 "invalid length 3, expected struct McpServer with 4 elements"}));

TEST(McpServer, ReadsWhateverTheKeyOrderAndIgnoresAutoUpdate) {
  const std::string a =
      R"({"enabled":true,"installed":false,"args":{"port":8080,"host":"h","v":true},"metadata":)" +
      kMeta + "}";
  // The same server with its keys in another order and one unknown key, whose value is a text and
  // is not looked at.
  const std::string b =
      R"({"autoUpdate":"x","metadata":)" + kMeta +
      R"(,"args":{"v":true,"host":"h","port":8080},"installed":false,"enabled":true})";
  auto ra = read<McpServer>(json::parse(a));
  auto rb = read<McpServer>(json::parse(b));
  ASSERT_TRUE(ra.ok()) << ra.error();
  ASSERT_TRUE(rb.ok()) << rb.error();
  // The records must be equal as a whole, including the map of arguments.
  EXPECT_EQ(*ra, *rb);
  EXPECT_TRUE(ra->enabled);
  EXPECT_FALSE(ra->installed);
  EXPECT_EQ(ra->args.at("port"), ArgumentValue{std::int64_t{8080}});
  EXPECT_EQ(ra->metadata.id, "i");
  // The array form, in the order enabled, installed, args and metadata. The args may be empty but
  // have to be present.
  auto empty = read<McpServer>(json::parse(R"([false,true,{},)" + kMeta + "]"));
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_TRUE(empty->args.empty());
}

// `configure` is raw JSON text that the test places inside a manual server, so quotes and brackets
// have to be complete.
struct TransportCase {
  std::string label;
  std::string configure;
  std::optional<McpConnectTransport> expected;  // nullopt: no variant fits
};

// Shows the label when a case fails, as for FailCase.
void PrintTo(const TransportCase& c, std::ostream* os) {
  *os << c.label;
}

class TransportTest : public ::testing::TestWithParam<TransportCase> {};

TEST_P(TransportTest, ReadsAsConfigureOfAManualServer) {
  // The transport is read as a field of a record, so this also covers how the error of an inner
  // value passes through the outer one: unchanged.
  auto r = read<ExternalMcpMeta>(
      json::parse(R"({"name":"m","enabled":true,"configure":)" + GetParam().configure + "}"));
  if (GetParam().expected) {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->configure, *GetParam().expected);
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "data did not match any variant of untagged enum McpConnectTransport");
  }
}

// Builds an expected transport that starts a command. The outer braces make the
// McpConnectTransport and the inner ones the variant it holds, which also decides what equality
// compares.
McpConnectTransport stdio(std::string command, std::vector<std::string> args,
                          std::map<std::string, std::string> env = {}) {
  return {StdioConnectConfig{std::move(command), std::move(args), std::move(env)}};
}
// The counterpart for a transport reached by its URL.
McpConnectTransport sse(std::string url, std::map<std::string, std::string> headers = {}) {
  return {SseConnectConfig{std::move(url), std::move(headers)}};
}

// The command form is tried first and needs both command and args. Its env may be absent, but a
// null or a value that is not a text spoils the form, and the same JSON is then tried as a URL
// form. With env null and url "u" the result is therefore the URL "u", and without a url nothing
// fits. "type" is not used for the choice. In the array form the elements decide: ["c",["a","b"]]
// is a command with arguments, while a single text is too short for that and is read as a URL.
INSTANTIATE_TEST_SUITE_P(
    Transports, TransportTest,
    ::testing::Values(
        TransportCase{"stdio",
                      R"({"type":"stdio","command":"npx","args":["-y","x"],"env":{"K":"V"}})",
                      stdio("npx", {"-y", "x"}, {{"K", "V"}})},
        TransportCase{"stdio wins over url", R"({"command":"c","args":[],"url":"http://h"})",
                      stdio("c", {})},
        TransportCase{"command without args is sse", R"({"command":"c","url":"http://h"})",
                      sse("http://h")},
        TransportCase{"command alone", R"({"command":"c"})", std::nullopt},
        TransportCase{"env null falls to sse", R"({"command":"c","args":[],"env":null,"url":"u"})",
                      sse("u")},
        TransportCase{"env number falls to sse",
                      R"({"command":"c","args":[],"env":{"K":1},"url":"u","headers":{"H":"v"}})",
                      sse("u", {{"H", "v"}})},
        TransportCase{"env number without url", R"({"command":"c","args":[],"env":{"K":1}})",
                      std::nullopt},
        TransportCase{"array of command and args", R"(["c",["a","b"]])", stdio("c", {"a", "b"})},
        TransportCase{"array with env", R"(["c",[],{"K":"V"}])", stdio("c", {}, {{"K", "V"}})},
        TransportCase{"one-element array", R"(["http://h"])", sse("http://h")},
        TransportCase{"headers not texts", R"({"url":"u","headers":{"H":false}})", std::nullopt},
        TransportCase{"a string", R"("npx")", std::nullopt},
        TransportCase{"null", "null", std::nullopt}));

TEST(ExternalMcpMeta, FieldErrors) {
  // A missing transport is a missing field, which differs from the error for a transport that is
  // there but fits no variant.
  EXPECT_EQ(read<ExternalMcpMeta>(json::parse(R"({"name":"m","enabled":true})")).error(),
            "missing field `configure`");
  // No trailing element may be left off here, unlike the collections of McpServerMeta.
  EXPECT_EQ(read<ExternalMcpMeta>(json::parse(R"(["m",true])")).error(),
            "invalid length 2, expected struct ExternalMcpMeta with 3 elements");
  // The array holds name, enabled and configure, and an element may itself use the object form.
  auto r = read<ExternalMcpMeta>(json::parse(R"(["m",false,{"url":"u"}])"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->configure, sse("u"));
}

TEST(McpConnectTransport, WritesNoTagAndOnlyNonEmptyMaps) {
  // The empty args are written all the same, because reading needs them to recognise a command;
  // the empty env is left out.
  EXPECT_EQ(to_json(stdio("npx", {})).dump(), R"({"args":[],"command":"npx"})");
  // The arguments keep their order, since it matters to the command. The variables were given as
  // Z, A and come out sorted, as do the object's keys.
  EXPECT_EQ(to_json(stdio("npx", {"-y", "b", "a"}, {{"Z", "1"}, {"A", "2"}})).dump(),
            R"({"args":["-y","b","a"],"command":"npx","env":{"A":"2","Z":"1"}})");
  // Empty headers are left out, and reading treats their absence as an empty map.
  EXPECT_EQ(to_json(sse("http://h/sse")).dump(), R"({"url":"http://h/sse"})");
  EXPECT_EQ(to_json(sse("u", {{"Authorization", "Bearer x"}})).dump(),
            R"({"headers":{"Authorization":"Bearer x"},"url":"u"})");
  // What is written reads back as the same transport.
  const auto original = stdio("c", {"a"}, {{"K", "V"}});
  // The round trip works without a tag because the written fields alone select the same variant
  // again.
  EXPECT_EQ(*read<McpConnectTransport>(to_json(original)), original);
}

}  // namespace
}  // namespace ambrin
