/*
 * Splits and joins semicolon-separated path lists so that an entry holding a semicolon survives
 * the round trip inside double quotes.
 */
#include "platform/windows/path_list.hpp"

namespace ambrin::platform::windows {

std::vector<std::string> split_path_list(std::string_view list) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      // Quotes only switch the state and are not copied, so `"C:\a;b";D:\c` gives `C:\a;b` and
      // `D:\c`.
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      out.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // The last entry has no semicolon after it; an empty list ends here with one empty entry.
  out.push_back(std::move(current));
  return out;
}

Result<std::string> join_path_list(const std::vector<std::string>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    if (entry.find('"') != std::string::npos) return err("path segment contains `\"`");
    // Separators go before each entry but the first, so empty entries keep their place: {"a", "",
    // "b"} gives "a;;b".
    if (i > 0) out += ';';
    if (entry.find(';') != std::string::npos) {
      out += '"' + entry + '"';
    } else {
      out += entry;
    }
  }
  return out;
}

}  // namespace ambrin::platform::windows
