#pragma once

// Lenient reading of records from JSON document values.
//
// A record declares its JSON form once, next to the type:
//
//   struct Thing {
//     std::string id;
//     std::optional<std::string> note;
//     std::set<std::string> tags;
//     static constexpr std::string_view json_name = "Thing";
//     static constexpr auto json_fields() {
//       return std::tuple{json_read::required("id", &Thing::id),
//                         json_read::optional("note", &Thing::note),
//                         json_read::defaulted("tags", &Thing::tags)};
//     }
//   };
//
// An untagged choice is a struct with `json_name` and a `std::variant` member
// `value`; its alternatives are tried in order.
//
// `read<T>(value)` then reads any such record, choice, or field type (text,
// boolean, signed 64-bit integer, list, set, map, optional) and gives the
// value or one of the fixed error texts below, for example
// "invalid type: integer `5`, expected a string" or "missing field `id`".
// The same rules read JSON text in json_text_read.hpp.
//
// The readers take the value by reference and never copy it: copying (or
// comparing, or dumping) a deeply nested nlohmann::json value recurses, while
// parsing and destroying one does not.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ambrin::json_read {

using Json = nlohmann::json;

// What happens when a field's key (keyed form) or element (array form) is absent.
enum class Presence {
  kRequired,   // keyed: "missing field"; array: the element must be there
  kOptional,   // keyed: absent; array: the element must be there (null allowed)
  kDefaulted,  // absent: empty value; trailing array elements may be left off
};

template <class Record, class T>
struct Field {
  std::string_view key;
  T Record::*member;
  Presence presence;
  using type = T;
};

template <class Record, class T>
constexpr Field<Record, T> required(std::string_view key, T Record::*member) {
  return {key, member, Presence::kRequired};
}
template <class Record, class T>
constexpr Field<Record, std::optional<T>> optional(std::string_view key,
                                                   std::optional<T> Record::*member) {
  return {key, member, Presence::kOptional};
}
template <class Record, class T>
constexpr Field<Record, T> defaulted(std::string_view key, T Record::*member) {
  return {key, member, Presence::kDefaulted};
}

template <class T>
concept JsonRecord = requires {
  T::json_name;
  T::json_fields();
};

template <class T>
concept JsonChoice = requires(const T& t) {
  T::json_name;
  t.value.index();
}
&&!JsonRecord<T>;

// ---- error texts --------------------------------------------------------

// How an error names the JSON value it found, e.g. "integer `5`", "string \"a\"", "map".
std::string describe(const Json& value);
std::string describe_string(std::string_view text);
std::string describe_float(double value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t given, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string no_variant(std::string_view type);
std::string record_expectation(std::string_view type);  // "struct <Type>"
std::string record_length_expectation(std::string_view type, std::size_t fields);

// ---- the record rules, over any input -----------------------------------

enum class Shape { kKeyed, kArray };

// Applies the record rules to one input. `In` walks either a document value
// or JSON text; it supplies:
//   Result<Shape> open(std::string_view type)
//   Result<std::optional<Text>> next_key()       (Text: std::string or std::string_view)
//   template <class T> Result<T> value()       (value of the key just read)
//   Result<void> skip_value()
//   Result<bool> next_element()
//   template <class T> Result<T> element()
//   Result<void> close()                       (after a complete record)
//   Error fail(std::string message)            (a record-level fault)
template <class Tuple, class F>
void for_each_field(const Tuple& fields, F&& f) {
  std::apply(
      [&](const auto&... field) {
        std::size_t index = 0;
        (f(field, index++), ...);
      },
      fields);
}

template <class F>
using FieldType = typename std::decay_t<F>::type;

template <JsonRecord R, class In>
Result<R> read_record(In& in) {
  static constexpr auto fields = R::json_fields();
  static constexpr std::size_t count = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;

  auto shape = in.open(R::json_name);
  if (!shape) return shape.error_value();
  R out{};
  std::optional<Error> fault;

  if (*shape == Shape::kKeyed) {
    std::array<bool, count> seen{};
    while (!fault) {
      auto key = in.next_key();
      if (!key) return key.error_value();
      if (!*key) break;
      bool declared = false;
      for_each_field(fields, [&](const auto& f, std::size_t i) {
        if (declared || f.key != **key) return;
        declared = true;
        if (seen[i]) {
          fault = in.fail(duplicate_field(f.key));
          return;
        }
        seen[i] = true;
        auto v = in.template value<FieldType<decltype(f)>>();
        if (v)
          out.*(f.member) = std::move(*v);
        else
          fault = v.error_value();
      });
      if (!declared) {
        auto skipped = in.skip_value();
        if (!skipped) return skipped.error_value();
      }
    }
    // Only the first missing field in declaration order is reported.
    for_each_field(fields, [&](const auto& f, std::size_t i) {
      if (!fault && !seen[i] && f.presence == Presence::kRequired)
        fault = in.fail(missing_field(f.key));
    });
  } else {
    for_each_field(fields, [&](const auto& f, std::size_t i) {
      if (fault) return;
      auto present = in.next_element();
      if (!present) {
        fault = present.error_value();
      } else if (!*present) {
        if (f.presence != Presence::kDefaulted)
          fault = in.fail(invalid_length(i, record_length_expectation(R::json_name, count)));
      } else if (auto v = in.template element<FieldType<decltype(f)>>(); v) {
        out.*(f.member) = std::move(*v);
      } else {
        fault = v.error_value();
      }
    });
  }
  if (fault) return std::move(*fault);
  auto closed = in.close();
  if (!closed) return closed.error_value();
  return out;
}

// ---- document values ----------------------------------------------------

template <class T>
Result<T> read(const Json& value);

// Walks one document value for read_record.
class DocInput {
 public:
  explicit DocInput(const Json& value) : value_(value) {}

  Result<Shape> open(std::string_view type) {
    if (value_.is_object()) {
      entry_ = value_.begin();
      return Shape::kKeyed;
    }
    if (value_.is_array()) {
      entry_ = value_.begin();
      return Shape::kArray;
    }
    return err(invalid_type(describe(value_), record_expectation(type)));
  }

  // The key stays in the document, which outlives the read.
  Result<std::optional<std::string_view>> next_key() {
    if (started_) ++entry_;
    started_ = true;
    if (entry_ == value_.end()) return std::optional<std::string_view>{};
    return std::optional<std::string_view>{entry_.key()};
  }
  template <class T>
  Result<T> value() {
    return read<T>(entry_.value());
  }
  Result<void> skip_value() { return {}; }

  Result<bool> next_element() { return entry_ != value_.end(); }
  template <class T>
  Result<T> element() {
    return read<T>(*entry_++);
  }

  Result<void> close() {
    if (value_.is_array() && entry_ != value_.end())
      return err(invalid_length(value_.size(), "fewer elements in array"));
    return {};
  }
  Error fail(std::string message) { return err(std::move(message)); }

 private:
  const Json& value_;
  Json::const_iterator entry_;
  bool started_ = false;
};

template <class T>
struct Reader;

template <class T>
Result<T> read(const Json& value) {
  return Reader<T>::read(value);
}

// The plain readers also tell, by `may_read`, the kinds of value they can read at all, so that
// a choice passes over an alternative without writing the error text it would drop.
template <>
struct Reader<std::string> {
  static constexpr std::string_view expecting = "a string";
  static bool may_read(const Json& v) { return v.is_string(); }
  static Result<std::string> read(const Json& v);
};

template <>
struct Reader<bool> {
  static constexpr std::string_view expecting = "a boolean";
  static bool may_read(const Json& v) { return v.is_boolean(); }
  static Result<bool> read(const Json& v);
};

template <>
struct Reader<std::int64_t> {
  static constexpr std::string_view expecting = "i64";
  static bool may_read(const Json& v) { return v.is_number_integer(); }
  static Result<std::int64_t> read(const Json& v);
};

template <class T>
struct Reader<std::optional<T>> {
  static Result<std::optional<T>> read(const Json& v) {
    if (v.is_null()) return std::optional<T>{};
    auto inner = json_read::read<T>(v);
    if (!inner) return inner.error_value();
    return std::optional<T>{std::move(*inner)};
  }
};

// Lists and sets of any element type: a JSON array.
template <class C>
Result<C> read_sequence(const Json& v) {
  if (!v.is_array()) return err(invalid_type(describe(v), "a sequence"));
  C out;
  for (const auto& element : v) {
    auto item = read<typename C::value_type>(element);
    if (!item) return item.error_value();
    out.insert(out.end(), std::move(*item));
  }
  return out;
}

template <class T>
struct Reader<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& v) { return read_sequence<std::vector<T>>(v); }
};

template <class T>
struct Reader<std::set<T>> {
  static Result<std::set<T>> read(const Json& v) { return read_sequence<std::set<T>>(v); }
};

template <class V>
struct Reader<std::map<std::string, V>> {
  static Result<std::map<std::string, V>> read(const Json& v) {
    if (!v.is_object()) return err(invalid_type(describe(v), "a map"));
    std::map<std::string, V> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
      auto item = json_read::read<V>(it.value());
      if (!item) return item.error_value();
      // The document's keys come in order, so each goes in at the end.
      out.insert_or_assign(out.end(), it.key(), std::move(*item));
    }
    return out;
  }
};

template <JsonRecord R>
struct Reader<R> {
  static Result<R> read(const Json& v) {
    DocInput in(v);
    return read_record<R>(in);
  }
};

// Tries the alternatives in declaration order; their own errors are dropped.
template <JsonChoice C>
struct Reader<C> {
  using Variant = decltype(C::value);

  static Result<C> read(const Json& v) { return try_from<0>(v); }

 private:
  template <std::size_t I>
  static Result<C> try_from(const Json& v) {
    if constexpr (I == std::variant_size_v<Variant>) {
      return err(no_variant(C::json_name));
    } else {
      using Alternative = std::variant_alternative_t<I, Variant>;
      if constexpr (requires { Reader<Alternative>::may_read(v); }) {
        if (!Reader<Alternative>::may_read(v)) return try_from<I + 1>(v);
      }
      auto r = json_read::read<Alternative>(v);
      if (r) return C{Variant{std::in_place_index<I>, std::move(*r)}};
      return try_from<I + 1>(v);
    }
  }
};

}  // namespace ambrin::json_read
