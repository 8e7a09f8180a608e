/*
 * Converts between JSON text and a document model that keeps each number's spelling. Parsing runs
 * the library's event parser into a builder, which hangs values onto the innermost open container,
 * while a second scan over the same text supplies the number spellings. Both scans must stay in
 * step, one lookup for each number event. Writing walks the finished tree recursively and copies
 * the spellings back out.
 */
#include "integration/json_document.hpp"

#include <cstddef>
#include <utility>

#include "util/json_depth.hpp"

namespace ambrin::integration {
namespace {

// Finds the source text of each number in turn. The parser reports numbers
// as values only, but in a valid document the number tokens outside strings
// come in the same order as the parser's number events.
class NumberTexts {
 public:
  explicit NumberTexts(std::string_view text) : text_(text) {}

  // Returns the next number's text and moves past it. For {"a1": 1.50, "b": -2} the calls give
  // "1.50" and then "-2": the 1 in "a1" lies inside a string and is skipped. Empty once no number
  // is left.
  std::string next() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        skip_string();
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_number_char(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
      } else {
        ++pos_;
      }
    }
    return {};
  }

 private:
  static bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  }

  void skip_string() {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
    ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Builds a JsonValue from the parser's events.
class DocumentBuilder {
 public:
  using json = nlohmann::json;

  explicit DocumentBuilder(std::string_view text) : numbers_(text) {}

  JsonValue& root() { return root_; }
  const std::string& error() const { return error_; }

  bool null() { return add(JsonValue{nullptr}) != nullptr; }
  bool boolean(bool value) { return add(JsonValue{value}) != nullptr; }
  // The library's value is ignored in all three number events. An integer beyond 64 bits arrives
  // as number_float, and its digits survive only in the source text.
  bool number_integer(json::number_integer_t) { return add_number(); }
  bool number_unsigned(json::number_unsigned_t) { return add_number(); }
  bool number_float(json::number_float_t, const json::string_t&) { return add_number(); }
  bool string(json::string_t& value) { return add(JsonValue{std::move(value)}) != nullptr; }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(JsonValue{JsonObject{}}); }
  // Held until the value event that follows. A nested container is attached under its key when it
  // opens, so its own keys may then overwrite this one.
  bool key(json::string_t& key) {
    key_ = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonValue{JsonArray{}}); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    std::string_view what = ex.what();
    const auto bracket = what.find("] ");
    // Returning false, here or from any event, stops the parse; the caller then reads the cause
    // from error().
    error_ = std::string(bracket == std::string_view::npos ? what : what.substr(bracket + 2));
    return false;
  }

 private:
  // The text is fetched for every number, even one whose repeated key later replaces it; skipping
  // a fetch would give all later numbers the wrong text.
  bool add_number() { return add(JsonValue{JsonNumber{numbers_.next()}}) != nullptr; }

  JsonValue* add(JsonValue value) {
    // With no container open this is the document's single top-level value. The parser rejects
    // anything but whitespace after it, so a second value cannot overwrite it.
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    JsonValue& parent = *open_.back();
    if (auto* array = std::get_if<JsonArray>(&parent.data)) {
      array->push_back(std::move(value));
      return &array->back();
    }
    // A repeated key keeps its last value.
    JsonValue& member = (*parent.object())[key_];
    member = std::move(value);
    return &member;
  }

  // A container's address stays valid while it is open: its parent gains no
  // other element until it is closed.
  bool open(JsonValue container) {
    // Tested before the container is added, so at most kMaxJsonDepth are open at once; this also
    // bounds the recursion when a parsed document is written.
    if (open_.size() >= kMaxJsonDepth) {
      error_ = "recursion limit exceeded";
      return false;
    }
    open_.push_back(add(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  NumberTexts numbers_;
  JsonValue root_;
  std::vector<JsonValue*> open_;
  std::string key_;
  std::string error_;
};

std::string quoted(const std::string& text) {
  // The third argument leaves non-ASCII characters unescaped. The replace handler puts U+FFFD for
  // invalid UTF-8, where the default would throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The indent counts spaces, not levels, and belongs to the line the value starts on; the caller
// has already written that line's indentation. For {"a": [1]} the key is indented by 2, the 1 by
// 4, the closing bracket by 2 and the closing brace by 0.
void write_pretty(const JsonValue& value, std::size_t indent, std::string& out) {
  const auto line_start = [&](std::size_t depth) {
    out += '\n';
    out.append(depth, ' ');
  };
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, JsonNumber>) {
          // Copied as it stands, with no conversion that could round or respell it.
          out += v.text;
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += quoted(v);
        } else if constexpr (std::is_same_v<T, JsonArray>) {
          // Handled apart, as the general path would put a line break between the brackets.
          if (v.empty()) {
            out += "[]";
            return;
          }
          out += '[';
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += ',';
            line_start(indent + 2);
            write_pretty(v[i], indent + 2, out);
          }
          line_start(indent);
          out += ']';
        } else {
          if (v.empty()) {
            out += "{}";
            return;
          }
          out += '{';
          bool first = true;
          for (const auto& [key, member] : v) {
            if (!first) out += ',';
            first = false;
            line_start(indent + 2);
            out += quoted(key);
            out += ": ";
            write_pretty(member, indent + 2, out);
          }
          line_start(indent);
          out += '}';
        }
      },
      value.data);
}

}  // namespace

Result<JsonValue> parse_json_document(std::string_view text) {
  DocumentBuilder builder(text);
  // The library skips a leading byte-order mark; a JSON text may not have one.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return err("byte-order mark before the JSON value at line 1, column 1");
  }
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return err(builder.error());
  // root() returns a reference, so without the move the whole tree would be copied out of the
  // dying builder.
  return std::move(builder.root());
}

JsonValue from_library_json(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::object: {
      JsonObject object;
      for (const auto& [key, member] : value.items())
        object.emplace(key, from_library_json(member));
      return JsonValue{std::move(object)};
    }
    case Type::array: {
      JsonArray array;
      for (const auto& element : value) array.push_back(from_library_json(element));
      return JsonValue{std::move(array)};
    }
    case Type::string:
      return JsonValue{value.get<std::string>()};
    case Type::boolean:
      return JsonValue{value.get<bool>()};
    case Type::number_integer:
    case Type::number_unsigned:
    case Type::number_float:
      // There is no source spelling here, so the library's own is taken: a value read from 1.50
      // becomes 1.5.
      return JsonValue{JsonNumber{value.dump()}};
    default:  // null; binary and discarded values do not occur in JSON text
      return JsonValue{nullptr};
  }
}

std::string to_pretty_text(const JsonValue& value) {
  std::string out;
  write_pretty(value, 0, out);
  return out;
}

}  // namespace ambrin::integration
