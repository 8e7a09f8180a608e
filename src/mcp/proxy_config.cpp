#include "mcp/proxy_config.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ambrin::mcp {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Text that JSON writes as it is: printable ASCII other than the quote and the backslash.
bool is_plain(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  });
}

// Writes the pretty-printed document straight into one string; the library's writer would
// first need a copy of every text in a document tree.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void text(std::string_view value) {
    if (is_plain(value)) {
      out_ += '"';
      out_ += value;
      out_ += '"';
      return;
    }
    // Escapes, and ill-formed UTF-8 replaced by U+FFFD, exactly as the library writes them.
    out_ += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  // `"key": ` on a line of its own at `depth`, after a comma unless it is the first member.
  void key(int depth, std::string_view name, bool first) {
    line(depth, first);
    text(name);
    out_ += ": ";
  }

  void line(int depth, bool first) {
    if (!first) out_ += ',';
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  void texts(int depth, const std::vector<std::string>& values) {
    if (values.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      line(depth + 1, i == 0);
      text(values[i]);
    }
    close(depth, ']');
  }

  // Written only when it has members, so never empty here.
  void members(int depth, const std::map<std::string, std::string>& values) {
    out_ += '{';
    bool first = true;
    for (const auto& [name, value] : values) {
      key(depth + 1, name, first);
      text(value);
      first = false;
    }
    close(depth, '}');
  }

  void close(int depth, char bracket) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    out_ += bracket;
  }

 private:
  std::string& out_;
};

void write_entry(Writer& writer, int depth, const ProxyServerConfig& server) {
  std::visit(Overloaded{[&](const ProxyStdioServer& stdio) {
                          writer.key(depth, "id", true);
                          writer.text(stdio.id);
                          writer.key(depth, "command", false);
                          writer.text(stdio.command);
                          writer.key(depth, "package", false);
                          writer.text(stdio.package);
                          writer.key(depth, "args", false);
                          writer.texts(depth, stdio.args);
                          if (stdio.env.empty()) return;
                          writer.key(depth, "env", false);
                          writer.members(depth, stdio.env);
                        },
                        [&](const ProxySseServer& sse) {
                          writer.key(depth, "id", true);
                          writer.text(sse.id);
                          writer.key(depth, "url", false);
                          writer.text(sse.url);
                          if (sse.headers.empty()) return;
                          writer.key(depth, "headers", false);
                          writer.members(depth, sse.headers);
                        }},
             server);
}

}  // namespace

std::string to_config_text(const ProxyConfig& config) {
  std::string out;
  out.reserve(64 + config.servers.size() * 512);
  Writer writer(out);
  out += '{';
  writer.key(1, "servers", true);
  if (config.servers.empty()) {
    out += "[]";
  } else {
    out += '[';
    for (std::size_t i = 0; i < config.servers.size(); ++i) {
      writer.line(2, i == 0);
      out += '{';
      write_entry(writer, 3, config.servers[i]);
      writer.close(2, '}');
    }
    writer.close(1, ']');
  }
  writer.close(0, '}');
  return out;
}

}  // namespace ambrin::mcp
