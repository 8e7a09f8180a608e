/*
 * Tests how a request path becomes an asset with a body and a content type. A fixture compresses a
 * handful of small files into a table, and serve_asset() is asked for paths that match directly,
 * match after some rewriting or do not match. Type detection and percent-decoding are also tested
 * on their own, and the last test opens the table that is built into the program.
 */
#include "context/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ambrin::context {
namespace {

std::string brotli(const std::string& plain) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 64;
  std::string out(size, '\0');
  // `size` goes in as the room in `out` and comes back as the compressed length, which is why the
  // string is cut to it afterwards.
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

const std::string kIndex = "<!doctype html><html><head><title>Ambrin</title></head></html>";
// The eight-byte PNG signature and filler: enough for type detection, though not a picture that
// could be decoded. The length is given explicitly for the signature.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x01');

// A small table in the generated form: sorted keys, one Brotli stream each.
class Table {
 public:
  Table() {
    add("/index.html", kIndex);
    add("/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>");
    add("/light.png", kPng);
    add("/assets/app.js", "export const a = 1;");
    add("/assets/app.css", "body{margin:0}");
    add("/docs/index.html", "<p>docs</p>");
    add("/about.html", "about page");
    add("/notes.txt", "plain words");
    add("/LICENSE", "plain words");
    add("/über.js", "let u;");
    // Half of a valid stream, so the key is found but its content cannot be unpacked.
    std::string broken = brotli(std::string(5000, 'x'));
    add_raw("/broken.js", broken.substr(0, broken.size() / 2));
    // The files are added in no particular order, so the sort has to come after the last add.
    std::sort(entries_.begin(), entries_.end(),
              [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; });
  }
  AssetTable table() const { return AssetTable(entries_); }

 private:
  void add(const std::string& key, const std::string& plain) { add_raw(key, brotli(plain)); }
  // An entry holds a raw pointer into its packed string. Each string is allocated on its own, so
  // it stays in place while the vectors grow; a short string kept directly in a vector would move
  // with it. The fixture must live as long as the tables made from it are used.
  void add_raw(const std::string& key, const std::string& packed) {
    keys_.push_back(std::make_unique<std::string>(key));
    data_.push_back(std::make_unique<std::string>(packed));
    entries_.push_back({*keys_.back(), reinterpret_cast<const unsigned char*>(data_.back()->data()),
                        data_.back()->size()});
  }
  std::vector<std::unique_ptr<std::string>> keys_, data_;
  std::vector<AssetEntry> entries_;
};

TEST(AssetTable, ResolvesRequestPathsInLookupOrder) {
  Table fixture;
  auto table = fixture.table();
  // Besides an exact match, a path may find its key with ".html" or "/index.html" added, after
  // doubled or trailing slashes are dropped and escapes are decoded. The type follows the
  // requested path and the content, not the key found: "/about" serves "/about.html", but has no
  // extension and no markup in its body, so it is a byte stream, while "/docs" is recognised as
  // HTML by its "<p>".
  struct Case {
    std::string path, key, type;
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/logo.svg", "/logo.svg", "image/svg+xml"},
      {"/light.png", "/light.png", "image/png"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/app.css", "/assets/app.css", "text/css"},
      {"/assets/app.css/", "/assets/app.css", "text/css"},
      {"/about", "/about.html", "application/octet-stream"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"//assets//app.js", "/assets/app.js", "text/javascript"},
      {"/%C3%BCber.js", "/über.js", "text/javascript"},
      // Unknown paths, other letter case and broken streams fall back to the entry page.
      {"/settings/general", "/index.html", "text/html"},
      {"/INDEX.HTML", "/index.html", "text/html"},
      {"/assets/missing.js", "/index.html", "text/html"},
      {"/broken.js", "/index.html", "text/html"},
      {"/../index.html", "/index.html", "text/html"},
      // Any other extension is text/html, none is a byte stream.
      {"/notes.txt", "/notes.txt", "text/html"},
      {"/LICENSE", "/LICENSE", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    auto response = serve_asset(table, c.path);
    EXPECT_EQ(response.key, c.key) << c.path;
    EXPECT_EQ(response.content_type, c.type) << c.path;
  }
  // Bodies come back unpacked, equal to the text that went into the fixture.
  EXPECT_EQ(serve_asset(table, "/").body, kIndex);
  EXPECT_EQ(serve_asset(table, "/light.png").body, kPng);
}

// The order shown is the .svg extension in either letter case, then the content, then other
// extensions. HTML is recognised after leading spaces and in capitals, but a tag name has to end:
// "<b>" counts as markup, whereas "<bold" does not and leaves the choice to ".js".
TEST(AssetTable, ContentSignatureWinsOverExtensionButNotOverSvg) {
  EXPECT_EQ(content_type_for("a.js", kPng), "image/png");
  EXPECT_EQ(content_type_for("a.svg", kPng), "image/svg+xml");
  EXPECT_EQ(content_type_for("a.LOGO.SVG", "x"), "image/svg+xml");
  EXPECT_EQ(content_type_for("page", "  <!DOCTYPE html>\n<html>"), "text/html");
  EXPECT_EQ(content_type_for("a.js", "<b>bold</b>"), "text/html");
  EXPECT_EQ(content_type_for("a.js", "<bold"), "text/javascript");
  EXPECT_EQ(content_type_for("font.woff2", "wOF2...."), "font/woff2");
}

TEST(AssetTable, PercentDecodingReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  // The byte ff cannot occur in UTF-8. It becomes U+FFFD, which is ef bf bd when encoded.
  EXPECT_EQ(percent_decode("%ff"), "\xef\xbf\xbd");
  EXPECT_EQ(percent_decode("%C3"), "\xef\xbf\xbd");
  // A sequence of three bytes that breaks off after two gives one replacement, and the character
  // that broke it is kept.
  EXPECT_EQ(percent_decode("%E2%82x"), "\xef\xbf\xbdx");
  // An escape without two hexadecimal digits stays as it was written.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  // These bytes would encode a surrogate, which UTF-8 forbids. Since a0 may not follow ed, the
  // sequence ends at once and each of the three bytes is replaced separately.
  EXPECT_EQ(percent_decode("%ED%A0%80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(AssetTable, EmbeddedTableHoldsTheEntryPage) {
  AssetTable table(embedded_assets());
  auto index = table.get("/index.html");
  // The next line dereferences the result, so a missing page has to end the test here.
  ASSERT_TRUE(index);
  EXPECT_NE(index->find("<title>Ambrin</title>"), std::string::npos);
  EXPECT_TRUE(table.get("/logo.svg"));
}

}  // namespace
}  // namespace ambrin::context
