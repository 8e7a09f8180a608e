/*
 * Reads named arguments out of a page's call and turns each mismatch into an error naming the key
 * and the operation. The required readers go through `member`, which checks the payload's shape
 * and finds the key, and then check the type themselves. optional_string_arg does its own lookup,
 * because for it absence is not an error.
 */
#include "shell/facility_args.hpp"

#include <limits>

namespace ambrin::shell {
namespace {

Error invalid(const Invocation& invocation, std::string_view key, const std::string& detail) {
  return err("invalid args `" + std::string(key) + "` for command `" +
             std::string(operation_name(invocation)) + "`: " + detail);
}

// The pointer leads into the invocation's own arguments, so it is valid only while they live
// unchanged; the readers copy the value before they return.
Result<const nlohmann::json*> member(const Invocation& invocation, std::string_view key) {
  auto op = std::string(operation_name(invocation));
  if (invocation.args.is_binary()) {
    return invalid(invocation, key,
                   "command " + op + " expected a value for key " + std::string(key) +
                       " but the IPC call used a bytes payload");
  }
  if (!invocation.args.is_object()) return invalid(invocation, key, "expected an object");
  auto it = invocation.args.find(key);
  if (it == invocation.args.end()) {
    return invalid(invocation, key, "command " + op + " missing required key " + std::string(key));
  }
  return &*it;
}

}  // namespace

// The view points into `invocation.command` and must not outlive it. A command without a bar is
// returned whole.
std::string_view operation_name(const Invocation& invocation) {
  std::string_view command = invocation.command;
  auto bar = command.find('|');
  return bar == std::string_view::npos ? command : command.substr(bar + 1);
}

Result<std::string> string_arg(const Invocation& invocation, std::string_view key) {
  auto value = member(invocation, key);
  if (!value) return value.error_value();
  if (!(*value)->is_string()) {
    return invalid(invocation, key,
                   "invalid type: " + std::string((*value)->type_name()) + ", expected a string");
  }
  return (*value)->get<std::string>();
}

Result<std::uint32_t> rid_arg(const Invocation& invocation, std::string_view key) {
  auto value = member(invocation, key);
  if (!value) return value.error_value();
  const auto& number = **value;
  // Accepts 0 to 4294967295. Fractional numbers such as 1.0 are refused as well. An unsigned value
  // too large for int64 turns negative in the conversion, so the first comparison catches it:
  // 18446744073709551615 reads as -1.
  if (!number.is_number_integer() || number.get<std::int64_t>() < 0 ||
      number.get<std::int64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return invalid(invocation, key, "invalid value: " + (*value)->dump() + ", expected u32");
  }
  return number.get<std::uint32_t>();
}

// Any JSON type passes, including null; only a missing key or a payload that is not an object
// fails.
Result<nlohmann::json> value_arg(const Invocation& invocation, std::string_view key) {
  auto value = member(invocation, key);
  if (!value) return value.error_value();
  return **value;
}

Result<std::optional<std::string>> optional_string_arg(const Invocation& invocation,
                                                       std::string_view key) {
  // A payload that is not an object, bytes included, counts as having no such argument, where the
  // required readers would report an error.
  if (!invocation.args.is_object()) return std::optional<std::string>();
  auto it = invocation.args.find(key);
  if (it == invocation.args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) {
    return invalid(invocation, key,
                   "invalid type: " + std::string(it->type_name()) + ", expected a string");
  }
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace ambrin::shell
