#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace ambrin {

// The error side of a Result: a text meant for the log or the page.
struct Error {
  std::string message;
};

inline Error err(std::string message) {
  return Error{std::move(message)};
}

// A value or an error text. Operations return these instead of throwing
// across module boundaries.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}
  Result(Error error) : data_(std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(data_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(data_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    assert(!ok());
    return std::get<1>(data_).message;
  }
  // The error itself, to hand up to a caller of another result type.
  Error error_value() const {
    assert(!ok());
    return std::get<1>(data_);
  }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    assert(failed_);
    return error_;
  }
  Error error_value() const {
    assert(failed_);
    return Error{error_};
  }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace ambrin
