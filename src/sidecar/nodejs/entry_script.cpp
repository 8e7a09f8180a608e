#include "sidecar/nodejs/entry_script.hpp"

#include <fcntl.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/file_read.hpp"
#include "util/text.hpp"

namespace ambrin::sidecar {
namespace {

using Json = nlohmann::json;

// Follows the parser through the document and keeps only what the entry needs: of the
// top-level member "bin" (the last one when it comes twice), when it is an object, the
// smallest key and the text of its value (the last value when that key comes twice).
// No document is built.
class BinReader {
 public:
  bool null() { return value(nullptr, false); }
  bool boolean(bool) { return value(nullptr, false); }
  bool number_integer(Json::number_integer_t) { return value(nullptr, false); }
  bool number_unsigned(Json::number_unsigned_t) { return value(nullptr, false); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return value(nullptr, false); }
  bool string(Json::string_t& text) { return value(&text, false); }
  bool binary(Json::binary_t&) { return value(nullptr, false); }
  bool start_object(std::size_t) {
    value(nullptr, true);
    ++depth_;
    return true;
  }
  bool end_object() {
    if (--depth_ == 1) in_bin_ = false;
    return true;
  }
  bool start_array(std::size_t) {
    value(nullptr, false);
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool key(Json::string_t& name) {
    if (depth_ == 1) {
      bin_next_ = name == "bin";
    } else if (depth_ == 2 && in_bin_) {
      member_ = name;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    return false;
  }

  const std::string& error() const { return error_; }
  // The first member's text; none when there is no such member or its value is no text.
  const std::optional<std::string>& first_text() const { return first_text_; }

 private:
  bool value(const std::string* text, bool opens_object) {
    if (depth_ == 1 && bin_next_) {
      bin_next_ = false;
      in_bin_ = opens_object;
      first_key_.reset();
      first_text_.reset();
    } else if (depth_ == 2 && in_bin_ && (!first_key_ || member_ <= *first_key_)) {
      first_key_ = member_;
      first_text_ = text ? std::optional<std::string>(*text) : std::nullopt;
    }
    return true;
  }

  int depth_ = 0;  // containers open around the next value
  bool bin_next_ = false;
  bool in_bin_ = false;
  std::string member_;
  std::optional<std::string> first_key_;
  std::optional<std::string> first_text_;
  std::string error_;
};

// `relative` ("dist/index.js") joined onto `base` one name at a time.
void append_slash_path(std::string& base, std::string_view relative) {
  for (;;) {
    const auto cut = relative.find('/');
    append_name(base, relative.substr(0, cut));
    if (cut == std::string_view::npos) break;
    relative.remove_prefix(cut + 1);
  }
}

}  // namespace

void append_name(std::string& base, std::string_view name) {
  if (!base.empty() && base.back() != '/') base += '/';
  base += name;
}

Result<std::string> entry_from_package_json(std::string_view text) {
  BinReader reader;
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) return err(reader.error());
  const auto& entry = reader.first_text();
  if (!entry) return std::string("index.js");
  std::string script = *entry;
  if (script.starts_with("./")) {
    for (auto at = script.find("./"); at != std::string::npos; at = script.find("./", at)) {
      script.erase(at, 2);
    }
  }
  return script;
}

Result<std::string> node_entry_script(const std::filesystem::path& package_dir,
                                      const std::string& package) {
  std::string install_dir = package_dir.native();
  append_name(install_dir, "node_modules");
  append_slash_path(install_dir, package);
  std::string manifest = install_dir;
  append_name(manifest, "package.json");
  std::string text;
  if (const int code = read_whole_file_into(AT_FDCWD, manifest.c_str(), text)) {
    return err("Failed to read " + debug_quoted(utf8_lossy(manifest)) + ": " + std::strerror(code));
  }
  auto entry = entry_from_package_json(text);
  if (!entry) {
    return err("Failed to parse " + debug_quoted(utf8_lossy(manifest)) + ": " + entry.error());
  }
  append_slash_path(install_dir, *entry);
  return install_dir;
}

}  // namespace ambrin::sidecar
