/*
 * Answers page requests from the compiled-in table of Brotli streams. serve_asset() turns the
 * request path into a key, tries up to four candidates through AssetTable::get() and labels the
 * body it finds with content_type_for(). The lookup is a binary search, so it depends on the
 * entries being sorted by key. The table holds only a view of them, and they have to outlive it.
 */
#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>

#include "platform/log.hpp"
#include "util/text.hpp"

namespace ambrin::context {
namespace {

std::optional<std::string> decompress(const unsigned char* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  // The compressed size is only a starting guess; the string grows past it as output arrives.
  out.reserve(size);
  std::array<uint8_t, 4096> buffer{};
  const uint8_t* next_in = data;
  size_t avail_in = size;
  // All the input is offered at once. The decoder moves next_in and avail_in forward itself, so
  // they live outside the loop, while the output window is reset to the whole buffer each round.
  for (;;) {
    uint8_t* next_out = buffer.data();
    size_t avail_out = buffer.size();
    auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out,
                                                &next_out, nullptr);
    // Output is taken before the result is examined, because the round that reports success can
    // also deliver the last bytes.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - avail_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // An error, or a stream that ends before its last block.
    return std::nullopt;
  }
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
  // Without this test the iterator arithmetic below would start before the beginning of the text.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// HTML is recognised the way browsers sniff it: after leading blanks, one of
// the usual opening tags followed by a blank or ">".
bool looks_like_html(std::string_view content) {
  size_t start = content.find_first_not_of(" \t\n\r\f");
  if (start == std::string_view::npos) return false;
  std::string_view text = content.substr(start);
  static constexpr std::string_view tags[] = {"<!DOCTYPE HTML",
                                              "<HTML",
                                              "<HEAD",
                                              "<SCRIPT",
                                              "<IFRAME",
                                              "<H1",
                                              "<DIV",
                                              "<FONT",
                                              "<TABLE",
                                              "<A",
                                              "<STYLE",
                                              "<TITLE",
                                              "<B",
                                              "<BODY",
                                              "<BR",
                                              "<P",
                                              "<!--"};
  for (auto tag : tags) {
    // The character after the tag keeps "<B" from matching "<BUTTON>". The size test guards that
    // read, so content that ends right after the tag is no match.
    if (starts_with_ci(text, tag) && text.size() > tag.size() &&
        (text[tag.size()] == ' ' || text[tag.size()] == '>')) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> sniff(std::string_view c) {
  struct Signature {
    std::string_view magic;
    size_t offset;
    const char* type;
  };
  // The icon entry states its length because a view made from the bare literal would stop at the
  // first zero byte, be empty and match any content.
  static constexpr Signature signatures[] = {
      {"\x89PNG\r\n\x1a\n", 0, "image/png"},
      {"\xff\xd8\xff", 0, "image/jpeg"},
      {"GIF87a", 0, "image/gif"},
      {"GIF89a", 0, "image/gif"},
      {"WEBP", 8, "image/webp"},
      {std::string_view("\x00\x00\x01\x00", 4), 0, "image/x-icon"},
      {"%PDF-", 0, "application/pdf"},
      {"wOFF", 0, "font/woff"},
      {"wOF2", 0, "font/woff2"},
  };
  for (const auto& s : signatures) {
    if (c.size() >= s.offset + s.magic.size() && c.substr(s.offset, s.magic.size()) == s.magic) {
      // "WEBP" at offset 8 counts only inside a RIFF container, whose own name fills the first
      // four bytes.
      if (s.offset == 8 && c.substr(0, 4) != "RIFF") continue;
      return s.type;
    }
  }
  if (looks_like_html(c)) return "text/html";
  if (c.starts_with("<?xml")) return "text/xml";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AssetTable::get(std::string_view key) const {
  // Gives the first entry whose key is not less than the wanted one. That can be a different key
  // or the end, hence the two tests that follow.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return decompress(it->data, it->size);
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // An incomplete or malformed escape such as "%4" or "%zz" is kept as plain text rather than
    // refused.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // Converted only after the loop, since one character can span several escapes: "%C3%A9" gives
  // two bytes that are valid UTF-8 only together.
  return utf8_lossy(bytes);
}

std::string content_type_for(std::string_view path, std::string_view content) {
  // Tested before the content, because an SVG file that opens with "<?xml" would otherwise be
  // sniffed as text/xml.
  if (ends_with_ci(path, ".svg")) return "image/svg+xml";
  if (auto sniffed = sniff(content)) return *sniffed;
  // Without a slash find_last_of() gives npos, and adding 1 wraps to 0, so the whole path is the
  // name.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string_view ext = name.substr(dot);
  if (ext == ".html") return "text/html";
  if (ext == ".js") return "text/javascript";
  if (ext == ".css") return "text/css";
  return "text/html";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view request_path) {
  static auto logger = log::get("ambrin_client_lib::shell::assets");
  std::string_view trimmed = request_path;
  // "/settings/" is looked up like "/settings", and "/" becomes empty and so turns into the entry
  // page below.
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }

  std::string key;
  size_t pos = 0;
  // Rebuilds the path with one slash before each segment, dropping empty and "." segments:
  // "a//./b" becomes "/a/b". When no slash is left, `slash` is the path's size and the next `pos`
  // passes it, which ends the loop.
  while (pos <= path.size()) {
    size_t slash = std::min(path.find('/', pos), path.size());
    std::string_view part = std::string_view(path).substr(pos, slash - pos);
    if (!part.empty() && part != ".") key += "/" + std::string(part);
    pos = slash + 1;
  }

  // For "/settings/general" these are "/settings/general", "/settings/general.html",
  // "/settings/general/index.html" and "/index.html". The last lets an unknown path still receive
  // the entry page.
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
  for (size_t i = 0; i < std::size(candidates); ++i) {
    if (auto body = table.get(candidates[i])) {
      // The type comes from the requested path, not from the candidate found, so a fallback page
      // relies on its content being sniffed as HTML.
      std::string type = content_type_for(path, *body);
      return {candidates[i], std::move(*body), std::move(type)};
    }
    if (i + 1 < std::size(candidates)) {
      logger->debug("Asset `{}` not found; fallback to {}", candidates[i], candidates[i + 1]);
    }
  }
  // Only a table without an entry page gets here.
  return {"", "", "text/html"};
}

}  // namespace ambrin::context
