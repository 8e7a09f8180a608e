#include "shell/page_scripts.hpp"

namespace ambrin::shell {

std::string script_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string settle_script(std::uint64_t id, const Result<nlohmann::json>& result) {
  if (result.ok()) {
    return "window.__AMBRIN_IPC__.__settle(" + std::to_string(id) + ",true," +
           script_json(result.value()) + ")";
  }
  return "window.__AMBRIN_IPC__.__settle(" + std::to_string(id) + ",false," +
         script_json(result.error()) + ")";
}

std::string channel_message_script(std::uint32_t channel, std::uint64_t index,
                                   const nlohmann::json& message) {
  return "window.__AMBRIN_IPC__.__message(" + std::to_string(channel) + "," +
         std::to_string(index) + "," + script_json(message) + ")";
}

std::string channel_end_script(std::uint32_t channel, std::uint64_t index) {
  return "window.__AMBRIN_IPC__.__end(" + std::to_string(channel) + "," + std::to_string(index) +
         ")";
}

std::string event_script(const std::string& event, const nlohmann::json& payload) {
  return "window.__AMBRIN_IPC__.__event(" + script_json(event) + "," + script_json(payload) + ")";
}

}  // namespace ambrin::shell
