/*
 * Cuts a message by bytes; the note and line end come on top of `max_bytes`, so the result may
 * exceed it.
 */
#include "platform/log_line.hpp"

namespace ambrin::log {
namespace {

std::string_view line_end(std::string_view message) {
  if (message.ends_with("\r\n")) return "\r\n";
  if (message.ends_with('\n')) return "\n";
  if (message.ends_with('\r')) return "\r";
  return {};
}

bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::optional<std::string> clip_message(std::string_view message, std::size_t max_bytes) {
  if (message.size() <= max_bytes) return std::nullopt;
  // With a limit of 4, "abcé" (5 bytes) has a continuation byte at index 4, so the cut moves back
  // to 3.
  std::size_t cut = max_bytes;
  while (cut > 0 && continues_character(message[cut])) --cut;
  std::string clipped(message.substr(0, cut));
  clipped += " [cut, " + std::to_string(message.size()) + " bytes in all]";
  clipped += line_end(message);
  return clipped;
}

}  // namespace ambrin::log
