/*
 * Words the errors of the record reader and reads the plain field types from document values. The
 * describe functions name the value that was found, the small functions after them set that name
 * into a fixed sentence, and the Reader functions return either the value or such an error. Arrays
 * and objects are named by kind alone, so describing a deep document does not walk into it.
 */
#include "core/json_read.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/utf8.hpp"

namespace ambrin::json_read {

namespace {

void append_hex_escape(std::string& out, std::uint32_t code) {
  char digits[8];
  auto end = std::to_chars(digits, digits + sizeof digits, code, 16).ptr;
  out += "\\u{";
  out.append(digits, end);
  out += '}';
}

}  // namespace

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  while (!text.empty()) {
    std::uint32_t code = 0;
    std::size_t len = utf8::sequence_length(text, code);
    if (len == 0) {
      out += "\xEF\xBF\xBD";  // a byte that is not UTF-8 shows as U+FFFD
      // Skips a single byte, so three bad bytes in a row show as three replacement characters and
      // valid text after them is still found.
      text.remove_prefix(1);
      continue;
    }
    switch (code) {
      case 0:
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        // Escapes the control characters that have no short form, including 0x7F to 0x9F; other
        // characters keep their original bytes.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
          append_hex_escape(out, code);
        else
          out.append(text.substr(0, len));
    }
    text.remove_prefix(len);
  }
  out += '"';
  return out;
}

// Shortest digits that read back as the same number, written out in full
// without an exponent, and always with a decimal point: 1.0, 1.5, 1000.0.
std::string describe_float(double value) {
  std::string number;
  if (std::isnan(value)) {
    number = "NaN";
  } else if (std::isinf(value)) {
    number = value < 0 ? "-inf" : "inf";
  } else {
    char buf[64];
    // Scientific form without a precision gives the shortest digits that read back exactly, as one
    // digit, an optional fraction and an exponent. The code below only moves the decimal point.
    auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    const auto e = sci.find('e');
    int exponent = 0;
    // from_chars() accepts a minus sign but not a plus, so a "+" is stepped over first.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    std::string_view mantissa = sci.substr(0, e);
    if (mantissa.front() == '-') {
      number = "-";
      mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
      if (c != '.') digits += c;
    // Three cases follow. 0.00012 is "1.2e-04", point -3, giving "0." + "000" + "12". 1500 is
    // "1.5e+03", point 4, giving "15" + "00" + ".0". 12.5 is "1.25e+01", point 2, which splits the
    // digits into "12" and "5".
    const int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
      number += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      number += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
      number += digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    }
  }
  return "floating point `" + number + "`";
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return describe_float(value.get<double>());
    case Json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
  }
  return "null";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

// For a record in array form `given` is the number of elements found, as in "invalid length 1,
// expected struct Thing with 3 elements".
std::string invalid_length(std::size_t given, std::string_view expected) {
  return "invalid length " + std::to_string(given) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string no_variant(std::string_view type) {
  return "data did not match any variant of untagged enum " + std::string(type);
}

std::string record_expectation(std::string_view type) {
  return "struct " + std::string(type);
}

std::string record_length_expectation(std::string_view type, std::size_t fields) {
  return "struct " + std::string(type) + " with " + std::to_string(fields) + " elements";
}

Result<std::string> Reader<std::string>::read(const Json& v) {
  if (!v.is_string()) return err(invalid_type(describe(v), expecting));
  return v.get<std::string>();
}

Result<bool> Reader<bool>::read(const Json& v) {
  if (!v.is_boolean()) return err(invalid_type(describe(v), expecting));
  return v.get<bool>();
}

Result<std::int64_t> Reader<std::int64_t>::read(const Json& v) {
  // is_number_integer() is also true for unsigned values, so those are excluded here and get their
  // range check below. The parser stores non-negative integers as unsigned, which makes the second
  // branch the usual one for a number like 5.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
    // The kind is right but the number is too large, so 9223372036854775808 is an invalid value,
    // while 1.0 or a string is an invalid type.
    return err(invalid_value(describe(v), expecting));
  }
  return err(invalid_type(describe(v), expecting));
}

}  // namespace ambrin::json_read
