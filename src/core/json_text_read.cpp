/*
 * Reads records straight from JSON text, without building a document, and gives each fault a line
 * and column. TextCursor walks the text with a single index, parsing strings, numbers and words
 * and stepping over unwanted values. TextInput sits on top of it and supplies the steps that
 * read_record() drives: open, then keys or elements, then close. The TextReader functions read
 * single fields from the same cursor. An error takes its position from the index at that moment,
 * so whether a character is taken before or after a check decides the reported column.
 */
#include "core/json_text_read.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace ambrin::json_read {

namespace {

// The fixed syntax error texts; TextCursor::at() appends the position to them.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Expects a code point up to 0x10FFFF that is no surrogate, which parse_escape() ensures. The lead
// byte carries the top bits and each further byte six more: U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Whether a number that does not fit a double is too small rather than too large.
bool tiny(std::string_view lexeme) {
  // Judges the size by the place of the first nonzero digit. `lead` is the power of ten that goes
  // with writing the mantissa as 0.ddd: 2 for "12.3" and -2 for "0.001". The number is tiny when
  // lead plus exponent is not above zero, so "0.001e-400" is tiny and "12e400" is not.
  const auto e = lexeme.find_first_of("eE");
  const std::string_view mantissa = lexeme.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = lexeme.substr(e + 1);
    const bool minus = !digits.empty() && digits.front() == '-';
    // from_chars() refuses a plus sign, so either sign is removed here and a minus is applied
    // after the conversion.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
      return minus;  // an exponent of more than 18 digits decides alone
    if (minus) exponent = -exponent;
  }
  const auto first = mantissa.find_first_of("123456789");
  auto point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  const long long lead = first < point ? static_cast<long long>(point - first)
                                       : -static_cast<long long>(first - point - 1);
  // Compared without adding: an exponent near the type's limit would overflow the sum.
  return exponent <= -lead;
}

}  // namespace

Error TextCursor::at(std::size_t index, std::string_view message) const {
  const std::string_view read = text_.substr(0, index);
  const auto line = 1 + std::count(read.begin(), read.end(), '\n');
  const auto last_break = read.rfind('\n');
  const auto column = last_break == std::string_view::npos ? index : index - last_break - 1;
  return err(std::string(message) + " at line " + std::to_string(line) + " column " +
             std::to_string(column));
}

Error TextCursor::error(std::string_view message) const {
  return at(index_, message);
}

// For a character that was looked at but not taken: the position is one past the index, held to
// the text's size when nothing is left. error() is for a fault in what was already taken.
Error TextCursor::peek_error(std::string_view message) const {
  return at(std::min(text_.size(), index_ + 1), message);
}

// Skips the four blanks JSON allows and returns the next character without taking it, so repeated
// calls give the same answer.
std::optional<char> TextCursor::peek_value_start() {
  while (index_ < text_.size()) {
    const char c = text_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

// The caller has taken the first letter, so `rest` is "ull" for null. A wrong letter is taken
// before it is refused and so sets the column. What follows the word is left for the next step to
// judge.
Result<void> TextCursor::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return error(kEofValue);
    if (text_[index_++] != expected) return error(kExpectedIdent);
  }
  return {};
}

Result<std::uint32_t> TextCursor::parse_hex4() {
  if (text_.size() - index_ < 4) {
    // Moving to the end places the error there, where the missing digits were expected.
    index_ = text_.size();
    return error(kEofString);
  }
  std::uint32_t value = 0;
  auto first = text_.data() + index_;
  auto [end, ec] = std::from_chars(first, first + 4, value, 16);
  index_ += 4;
  // from_chars() is content with a shorter number, so "12zz" would pass as 0x12 if the end pointer
  // were not checked as well.
  if (ec != std::errc() || end != first + 4) return error(kInvalidEscape);
  return value;
}

// Expects the backslash to be taken already. With a null `out` the escape is checked but not
// stored.
Result<void> TextCursor::parse_escape(std::string* out) {
  if (index_ >= text_.size()) return error(kEofString);
  const char c = text_[index_++];
  char plain = 0;
  switch (c) {
    case '"':
      plain = '"';
      break;
    case '\\':
      plain = '\\';
      break;
    case '/':
      plain = '/';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      auto high = parse_hex4();
      if (!high) return high.error_value();
      std::uint32_t code = *high;
      // A trailing half cannot come first, so it is refused before the search for a pair begins.
      if (code >= 0xDC00 && code <= 0xDFFF) return error(kLoneSurrogate);
      if (code >= 0xD800 && code <= 0xDBFF) {
        for (char expected : {'\\', 'u'}) {
          if (index_ >= text_.size()) return error(kEofString);
          if (text_[index_++] != expected) return error(kEndOfHexEscape);
        }
        auto low = parse_hex4();
        if (!low) return low.error_value();
        if (*low < 0xDC00 || *low > 0xDFFF) return error(kLoneSurrogate);
        code = (((code - 0xD800) << 10) | (*low - 0xDC00)) + 0x10000;
      }
      if (out) append_utf8(*out, code);
      return {};
    }
    default:
      return error(kInvalidEscape);
  }
  if (out) *out += plain;
  return {};
}

// Starts after the opening quote and takes the closing one. Runs without escapes are appended in
// one piece, and each escape is decoded between them. Bytes from 0x80 up are copied unchecked
// against UTF-8.
Result<std::string> TextCursor::parse_string() {
  std::string out;
  for (;;) {
    const std::size_t start = index_;
    while (index_ < text_.size()) {
      // As a signed char a byte from 0x80 up would be negative and pass for a control character in
      // the test below.
      const auto c = static_cast<unsigned char>(text_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    out.append(text_.substr(start, index_ - start));
    if (index_ == text_.size()) return error(kEofString);
    const char c = text_[index_++];
    if (c == '"') return out;
    if (c != '\\') return error(kControlCharacter);
    auto escape = parse_escape(&out);
    if (!escape) return escape.error_value();
  }
}

// Checks the grammar of a number and moves past it without computing its value. The caller has
// taken any minus sign. Range is the concern of parse_number(), so skipped numbers are not held to
// it.
Result<void> TextCursor::scan_number() {
  if (index_ >= text_.size()) return error(kEofValue);
  const char first = text_[index_++];
  if (first == '0') {
    // A leading zero has to stand alone: "0", "0.5" and "0e1" pass, "01" does not.
    if (index_ < text_.size() && is_digit(text_[index_])) return peek_error(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  } else {
    return error(kInvalidNumber);
  }
  if (index_ < text_.size() && text_[index_] == '.') {
    ++index_;
    const std::size_t digits = index_;
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    // At least one digit has to follow the point. "1." at the end of the text counts as cut short,
    // "1.x" as invalid.
    if (index_ == digits) return peek_error(index_ < text_.size() ? kInvalidNumber : kEofValue);
  }
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    ++index_;
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
    if (index_ >= text_.size()) return error(kEofValue);
    if (!is_digit(text_[index_++])) return error(kInvalidNumber);
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }
  return {};
}

// Reads a number (after its '-', which the caller takes) the way it would be
// held: an integer when it fits 64 bits, else floating point.
Result<TextCursor::Number> TextCursor::parse_number(bool negative) {
  const std::size_t start = index_;
  if (auto scanned = scan_number(); !scanned) return scanned.error_value();
  const std::string_view lexeme = text_.substr(start, index_ - start);
  const char* begin = lexeme.data();
  const char* end = begin + lexeme.size();
  if (lexeme.find_first_of(".eE") == std::string_view::npos) {
    // An integer too large for 64 bits fails this conversion and goes on as floating point:
    // 18446744073709551616 is described as 18446744073709552000.0.
    std::uint64_t magnitude = 0;
    if (std::from_chars(begin, end, magnitude).ec == std::errc()) {
      if (!negative) return Number{"integer `" + std::to_string(magnitude) + "`"};
      // -0 and magnitudes beyond the signed range are held as floating point
      constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      if (magnitude != 0 && magnitude <= limit + 1)
        return Number{"integer `-" + std::to_string(magnitude) + "`"};
    }
  }
  double value = 0;
  // The same error code covers numbers too large and too small, and tiny() tells them apart:
  // 1e-400 is read as zero, 1e400 is refused.
  if (std::from_chars(begin, end, value).ec == std::errc::result_out_of_range) {
    if (!tiny(lexeme)) return error(kNumberOutOfRange);
    value = 0;
  }
  return Number{describe_float(negative ? -value : value)};
}

Result<void> TextCursor::skip_value() {
  // Open arrays and objects are kept on a heap stack, so depth costs no recursion.
  std::vector<char> open;
  // The innermost open bracket is held here and only the outer ones in `open`. Each round of the
  // outer loop reads one value, then the inner loop takes commas and closing brackets until
  // another value is due or the outermost bracket has closed.
  std::optional<char> enclosing;
  for (;;) {
    const auto peek = peek_value_start();
    if (!peek) return peek_error(kEofValue);
    std::optional<char> frame;
    switch (*peek) {
      case 'n':
        eat();
        if (auto r = parse_ident("ull"); !r) return r;
        break;
      case 't':
        eat();
        if (auto r = parse_ident("rue"); !r) return r;
        break;
      case 'f':
        eat();
        if (auto r = parse_ident("alse"); !r) return r;
        break;
      case '"': {
        eat();
        auto r = parse_string();
        if (!r) return r.error_value();
        break;
      }
      case '[':
      case '{':
        // The container around the new one goes onto the stack and returns when the new one
        // closes. In [1,{"a":2}] the "[" is pushed on reaching "{" and popped after "}".
        if (enclosing) open.push_back(*enclosing);
        enclosing.reset();
        eat();
        frame = *peek;
        break;
      default: {
        if (*peek != '-' && !is_digit(*peek)) return peek_error(kExpectedValue);
        if (*peek == '-') eat();
        auto r = scan_number();
        if (!r) return r.error_value();
      }
    }
    bool accept_comma;
    char current;
    if (frame) {
      // Right after an opening bracket no comma may come, but the closing bracket or a first item
      // may.
      accept_comma = false;
      current = *frame;
    } else if (enclosing) {
      accept_comma = true;
      current = *enclosing;
      enclosing.reset();
    } else if (!open.empty()) {
      accept_comma = true;
      current = open.back();
      open.pop_back();
    } else {
      // A plain value with nothing open around it was the whole value to skip.
      return {};
    }
    for (;;) {
      const auto next = peek_value_start();
      if (!next) return peek_error(current == '[' ? kEofList : kEofObject);
      if (*next == ',' && accept_comma) {
        eat();
        // After a comma a further item is required, so a closing bracket there fails as "expected
        // value" in an array and "key must be a string" in an object.
        break;
      }
      const bool closes = (*next == ']' && current == '[') || (*next == '}' && current == '{');
      if (!closes) {
        if (accept_comma)
          return peek_error(current == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
        // A fresh container with something other than its closing bracket: the character is left
        // for the key check or the next round.
        break;
      }
      eat();
      if (open.empty()) return {};
      current = open.back();
      open.pop_back();
      // The container that just closed was itself an item of the one now current, so a comma may
      // follow it.
      accept_comma = true;
    }
    if (current == '{') {
      // In an object the key and colon are taken here, so the next round starts at a value just as
      // it does in an array.
      const auto quote = peek_value_start();
      if (!quote) return peek_error(kEofObject);
      if (*quote != '"') return peek_error(kKeyMustBeString);
      eat();
      auto key = parse_string();
      if (!key) return key.error_value();
      if (auto colon = parse_colon(); !colon) return colon;
    }
    enclosing = current;
  }
}

Error TextCursor::invalid_type_here(std::string_view expected) {
  std::string found;
  // At the end of the text the zero byte matches no case and leads to "expected value".
  const char c = index_ < text_.size() ? text_[index_] : '\0';
  switch (c) {
    case 'n':
    case 't':
    case 'f': {
      eat();
      const std::string_view rest = c == 'n' ? "ull" : c == 't' ? "rue" : "alse";
      if (auto r = parse_ident(rest); !r) return r.error_value();
      found = c == 'n' ? "null" : c == 't' ? "boolean `true`" : "boolean `false`";
      break;
    }
    case '"': {
      eat();
      auto s = parse_string();
      if (!s) return s.error_value();
      found = describe_string(*s);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (c != '-' && !is_digit(c)) return peek_error(kExpectedValue);
      if (c == '-') eat();
      auto n = parse_number(c == '-');
      if (!n) return n.error_value();
      found = std::move(n->description);
    }
  }
  return error(json_read::invalid_type(found, expected));
}

Result<void> TextCursor::parse_colon() {
  const auto c = peek_value_start();
  if (!c) return peek_error(kEofObject);
  if (*c != ':') return peek_error(kExpectedColon);
  eat();
  return {};
}

Result<void> TextCursor::end() {
  if (peek_value_start()) return peek_error(kTrailingCharacters);
  return {};
}

Result<Shape> TextInput::open(std::string_view type) {
  const auto c = cursor_.peek_value_start();
  if (!c) return cursor_.peek_error(kEofValue);
  if (*c == '{' || *c == '[') {
    cursor_.eat();
    // Remembered because close() has to know which bracket ends the record.
    shape_ = *c == '{' ? Shape::kKeyed : Shape::kArray;
    return shape_;
  }
  return cursor_.invalid_type_here(record_expectation(type));
}

// Gives the first character of the next item, untaken, or an empty optional when the closing
// bracket is next. That bracket stays in place for close(). `first_` marks that no item has been
// seen, so no comma is asked for before the first one.
Result<std::optional<char>> TextInput::next_item(char end, std::string_view eof,
                                                 std::string_view expected_comma) {
  auto c = cursor_.peek_value_start();
  if (!c) return cursor_.peek_error(eof);
  if (*c == end) return std::optional<char>{};
  if (*c == ',' && !first_) {
    cursor_.eat();
    c = cursor_.peek_value_start();
  } else if (first_) {
    first_ = false;
  } else {
    return cursor_.peek_error(expected_comma);
  }
  if (!c) return cursor_.peek_error(kEofValue);
  // Can hold only after a comma, as the bracket without one was dealt with above.
  if (*c == end) return cursor_.peek_error(kTrailingComma);
  return c;
}

// Stops right after the key's closing quote. The colon is still ahead and has to be taken along
// with the value, as skip_value() does.
Result<std::optional<std::string>> TextInput::next_key() {
  auto c = next_item('}', kEofObject, kExpectedObjectCommaOrEnd);
  if (!c) return c.error_value();
  if (!*c) return std::optional<std::string>{};
  if (**c != '"') return cursor_.peek_error(kKeyMustBeString);
  cursor_.eat();
  auto key = cursor_.parse_string();
  if (!key) return key.error_value();
  return std::optional<std::string>{std::move(*key)};
}

Result<void> TextInput::skip_value() {
  auto colon = cursor_.parse_colon();
  if (!colon) return colon;
  return cursor_.skip_value();
}

Result<bool> TextInput::next_element() {
  auto c = next_item(']', kEofList, kExpectedListCommaOrEnd);
  if (!c) return c.error_value();
  return c->has_value();
}

// Expects the bracket that next_item() left in place. In array form the declared fields may be
// used up while elements remain: a further element gives "trailing characters", a comma directly
// before the bracket "trailing comma".
Result<void> TextInput::close() {
  const auto c = cursor_.peek_value_start();
  const bool keyed = shape_ == Shape::kKeyed;
  if (!c) return cursor_.peek_error(keyed ? kEofObject : kEofList);
  if (*c == (keyed ? '}' : ']')) {
    cursor_.eat();
    return {};
  }
  if (*c == ',') {
    if (keyed) return cursor_.peek_error(kTrailingComma);
    cursor_.eat();
    const auto after = cursor_.peek_value_start();
    return cursor_.peek_error(after == ']' ? kTrailingComma : kTrailingCharacters);
  }
  return cursor_.peek_error(kTrailingCharacters);
}

// A fault of the record as a whole is placed where its closing bracket was read.
Error TextInput::fail(std::string message) {
  (void)close();
  // The result of close() is dropped because only its movement matters. Where no closing bracket
  // is next, as after a duplicate key, the position stays close to the point of the fault.
  return cursor_.error(message);
}

Result<std::string> TextReader<std::string>::read(TextCursor& c) {
  const auto first = c.peek_value_start();
  if (!first) return c.peek_error(kEofValue);
  if (*first != '"') return c.invalid_type_here("a string");
  c.eat();
  return c.parse_string();
}

Result<bool> TextReader<bool>::read(TextCursor& c) {
  const auto first = c.peek_value_start();
  if (!first) return c.peek_error(kEofValue);
  // The first letter commits to a boolean, so "tru" fails as a broken word and not as a wrong
  // type.
  if (*first == 't' || *first == 'f') {
    c.eat();
    auto r = c.parse_ident(*first == 't' ? "rue" : "alse");
    if (!r) return r.error_value();
    return *first == 't';
  }
  return c.invalid_type_here("a boolean");
}

}  // namespace ambrin::json_read
