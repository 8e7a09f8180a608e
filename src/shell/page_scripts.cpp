/*
 * Builds the JavaScript calls that carry native results and channel frames into a page. Values go
 * through one JSON writer, json_script, while ids and channel numbers are pasted as decimal
 * digits. Both settle overloads share a template, so an ordered answer is written directly and
 * keeps its member order.
 */
#include "shell/page_scripts.hpp"

namespace ambrin::shell {
namespace {

template <class Json>
std::string json_script(const Json& value) {
  // The -1 keeps the text on one line, and replace puts U+FFFD for invalid UTF-8, where the
  // default handler would throw.
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

template <class Json>
std::string settle_json_script(std::uint64_t id, const Result<Json>& result) {
  // Id 7 with the value [1] gives window.__AMBRIN_IPC__.__settle(7,true,[1]).
  std::string head = "window.__AMBRIN_IPC__.__settle(" + std::to_string(id);
  if (result.ok()) return head + ",true," + json_script(result.value()) + ")";
  return head + ",false," + json_script(Json(result.error())) + ")";
}

std::string frame_script(std::uint32_t channel, const nlohmann::json& frame) {
  return "window.__AMBRIN_IPC__.__frame(" + std::to_string(channel) + "," + script_json(frame) +
         ")";
}

}  // namespace

std::string script_json(const nlohmann::json& value) {
  return json_script(value);
}

std::string bridge_page_script(std::string_view ipc_script, const std::string& label) {
  // The script text has to be an expression yielding a function, since it is called here with the
  // label.
  return std::string(ipc_script) + "(" + script_json(label) + ");";
}

std::string settle_script(std::uint64_t id, const Result<nlohmann::json>& result) {
  return settle_json_script(id, result);
}

std::string settle_script(std::uint64_t id, const Result<nlohmann::ordered_json>& result) {
  return settle_json_script(id, result);
}

std::string channel_message_script(std::uint32_t channel, std::uint64_t index,
                                   const nlohmann::json& message) {
  return frame_script(channel, {{"index", index}, {"message", message}});
}

std::string channel_end_script(std::uint32_t channel, std::uint64_t index) {
  return frame_script(channel, {{"index", index}, {"end", true}});
}

}  // namespace ambrin::shell
