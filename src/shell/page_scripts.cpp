#include "shell/page_scripts.hpp"

namespace ambrin::shell {
namespace {

std::string frame_script(std::uint32_t channel, const nlohmann::json& frame) {
  return "window.__AMBRIN_IPC__.__frame(" + std::to_string(channel) + "," + script_json(frame) +
         ")";
}

}  // namespace

std::string script_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string bridge_page_script(std::string_view ipc_script, const std::string& label) {
  return std::string(ipc_script) + "(" + script_json(label) + ");";
}

std::string settle_script(std::uint64_t id, const Result<nlohmann::json>& result) {
  std::string head = "window.__AMBRIN_IPC__.__settle(" + std::to_string(id);
  if (result.ok()) return head + ",true," + script_json(result.value()) + ")";
  return head + ",false," + script_json(result.error()) + ")";
}

std::string channel_message_script(std::uint32_t channel, std::uint64_t index,
                                   const nlohmann::json& message) {
  return frame_script(channel, {{"index", index}, {"message", message}});
}

std::string channel_end_script(std::uint32_t channel, std::uint64_t index) {
  return frame_script(channel, {{"index", index}, {"end", true}});
}

}  // namespace ambrin::shell
