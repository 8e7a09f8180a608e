/*
 * Turns the text a page posts into an id, a command and its arguments, or into an error that can
 * still be answered. Lone surrogate escapes are replaced first, because the JSON parser rejects a
 * whole text over one of them. The id is sought before the other fields are judged, and even in
 * text that does not parse, so that the sender learns of the failure.
 */
#include "shell/bridge_message.hpp"

#include <regex>

#include "util/json_depth.hpp"

namespace ambrin::shell {
namespace {

// Written as an escape of six characters, just as long as the one it replaces, so the output keeps
// the input's length.
constexpr std::string_view kReplacement = "\\ufffd";

// The code unit of a \uXXXX escape at `at`.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
  // The length test comes first, so `at` may lie past the end, as it can when the caller looks for
  // a second escape.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool is_high(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The id of a message whose text cannot be read as a whole; the page's side
// always writes it first.
std::optional<std::uint64_t> leading_id(std::string_view text) {
  // Nineteen digits always fit into 64 bits, so stoull cannot overflow. The comma or brace after
  // them shows that the number is complete: `{"id":7,"cmd":` gives 7, `{"id":7` gives nothing.
  static const std::regex pattern(R"(^\s*\{\s*"id"\s*:\s*(\d{1,19})\s*[,}])");
  std::match_results<std::string_view::const_iterator> match;
  const auto head = text.substr(0, 64);
  if (!std::regex_search(head.begin(), head.end(), match, pattern)) return std::nullopt;
  return std::stoull(match[1].str());
}

}  // namespace

std::string replace_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // An escaped quote never gets here, because its backslash is copied together with it below.
    if (c == '"') in_string = !in_string;
    if (!in_string || c != '\\') {
      out += c;
      ++i;
      continue;
    }
    const auto unit = escaped_unit(text, i);
    if (!unit) {
      // Any other escape is two characters; the parser judges it.
      out += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (is_high(*unit)) {
      if (auto next = escaped_unit(text, i + 6); next && is_low(*next)) {
        out += text.substr(i, 12);
        i += 12;
        continue;
      }
      out += kReplacement;
    } else if (is_low(*unit)) {
      out += kReplacement;
    } else {
      out += text.substr(i, 6);
    }
    i += 6;
  }
  return out;
}

BridgeMessage read_bridge_message(std::string_view text) {
  BridgeMessage message;
  auto parsed = parse_bounded_json(replace_lone_surrogates(text));
  auto& root = parsed.value;
  if (!root.is_object()) {
    // Searches the text as it arrived; without an id here the bridge drops the message and cannot
    // answer.
    message.id = leading_id(text);
    message.error = "invalid message: cannot be read as a JSON object";
    return message;
  }
  // A negative, fractional or text id counts as none.
  if (auto id = root.find("id"); id != root.end() && id->is_number_unsigned()) {
    message.id = id->get<std::uint64_t>();
  }
  // Comes after the id is read, so that this error can be sent back to the page.
  if (parsed.too_deep) {
    message.error =
        "invalid message: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return message;
  }
  auto cmd = root.find("cmd");
  if (cmd == root.end() || !cmd->is_string()) {
    message.error = "invalid message: no command name";
    return message;
  }
  message.command = cmd->get<std::string>();
  // An array in "bytes" takes precedence, and "args" is then ignored.
  if (auto bytes = root.find("bytes"); bytes != root.end() && bytes->is_array()) {
    std::vector<std::uint8_t> body;
    // An element that is no unsigned number becomes 0, which keeps the positions of the others.
    for (const auto& b : *bytes) body.push_back(b.is_number_unsigned() ? b.get<std::uint8_t>() : 0);
    message.args = nlohmann::json::binary(std::move(body));
  } else if (auto args = root.find("args"); args != root.end() && !args->is_null()) {
    // A null "args" is treated like a missing one and leaves the message's default arguments.
    message.args = std::move(*args);
  }
  return message;
}

}  // namespace ambrin::shell
