#pragma once

// Reading a record straight from JSON text, with the record rules of
// json_read.hpp and these differences: keys are taken in text order, a key
// given twice fails with "duplicate field `key`", and every error carries
// " at line L column C", the place where reading stopped (lines counted from
// 1 by line feeds, columns as the bytes read on that line).
//
//   Result<Versions> v = json_read::read_text<Versions>(text);
//
// Text fields, booleans, optional fields and nested records are supported;
// values under undeclared keys are skipped whatever they hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_read.hpp"

namespace ambrin::json_read {

// A position-keeping cursor over JSON text; the grammar steps the record
// reader needs, each failing with a positioned error text.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}

  // Skips whitespace and peeks at the next byte without taking it.
  std::optional<char> peek_value_start();
  void eat() { ++index_; }

  // An error at the last byte read, and one at the byte peeked at.
  Error error(std::string_view message) const;
  Error peek_error(std::string_view message) const;

  // After the opening quote: the string's text up to and including its closing quote.
  Result<std::string> parse_string();
  // After the first letter of `null`, `true` or `false`: the rest of it.
  Result<void> parse_ident(std::string_view rest);
  // Skips one value of any kind, nested to any depth.
  Result<void> skip_value();
  // The invalid-type error for the value that starts here, which is read to describe it.
  Error invalid_type_here(std::string_view expected);
  // Reads ':' after an object's key.
  Result<void> parse_colon();
  // Fails unless only whitespace is left.
  Result<void> end();

 private:
  struct Number {
    std::string description;
  };
  Result<Number> parse_number(bool negative);
  Result<void> scan_number();  // grammar only, for skipped values
  Result<void> skip_string();
  Result<void> parse_escape(std::string* out);
  Result<std::uint32_t> parse_hex4();
  Error at(std::size_t index, std::string_view message) const;

  std::string_view text_;
  std::size_t index_ = 0;
};

template <class T>
struct TextReader;

// Walks JSON text for read_record.
class TextInput {
 public:
  explicit TextInput(TextCursor& cursor) : cursor_(cursor) {}

  Result<Shape> open(std::string_view type);
  Result<std::optional<std::string>> next_key();
  template <class T>
  Result<T> value() {
    auto colon = cursor_.parse_colon();
    if (!colon) return colon.error_value();
    return TextReader<T>::read(cursor_);
  }
  Result<void> skip_value();
  Result<bool> next_element();
  template <class T>
  Result<T> element() {
    return TextReader<T>::read(cursor_);
  }
  Result<void> close();
  Error fail(std::string message);

 private:
  // The start of the next member or element, past its comma; none at `end`.
  Result<std::optional<char>> next_item(char end, std::string_view eof,
                                        std::string_view expected_comma);

  TextCursor& cursor_;
  Shape shape_ = Shape::kKeyed;
  bool first_ = true;
};

template <>
struct TextReader<std::string> {
  static Result<std::string> read(TextCursor& c);
};

template <>
struct TextReader<bool> {
  static Result<bool> read(TextCursor& c);
};

template <class T>
struct TextReader<std::optional<T>> {
  static Result<std::optional<T>> read(TextCursor& c) {
    if (c.peek_value_start() == 'n') {
      c.eat();
      auto null = c.parse_ident("ull");
      if (!null) return null.error_value();
      return std::optional<T>{};
    }
    auto inner = TextReader<T>::read(c);
    if (!inner) return inner.error_value();
    return std::optional<T>{std::move(*inner)};
  }
};

template <JsonRecord R>
struct TextReader<R> {
  static Result<R> read(TextCursor& c) {
    TextInput in(c);
    return read_record<R>(in);
  }
};

// Reads the whole text as one T; anything but whitespace after it fails.
template <class T>
Result<T> read_text(std::string_view text) {
  TextCursor cursor(text);
  auto value = TextReader<T>::read(cursor);
  if (!value) return value;
  auto end = cursor.end();
  if (!end) return end.error_value();
  return value;
}

}  // namespace ambrin::json_read
