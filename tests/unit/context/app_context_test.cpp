/*
 * Checks the values that build_context() puts together: the product and its windows, the window
 * icon and the updater settings. Each test builds its own context and compares it with literals,
 * or in the icon's case with a picture from the build folder. The icon test thus needs the build's
 * icons to exist before it runs.
 */
#include "context/app_context.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace ambrin::context {
namespace {

TEST(BuildContext, DeclaresMainCreatedAndSettingsOnDemand) {
  auto context = build_context();
  EXPECT_EQ(context.product_name, "Ambrin");
  EXPECT_EQ(context.version.text(), "0.5.1");
  ASSERT_EQ(context.windows.size(), 2u);
  const auto& main = context.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Ambrin");
  EXPECT_TRUE(main.create);
  EXPECT_TRUE(main.center);
  EXPECT_EQ(main.min_width, 400);
  EXPECT_EQ(main.min_height, 300);
  const auto& settings = context.windows[1];
  EXPECT_EQ(settings.label, "settings");
  EXPECT_FALSE(settings.create);
  // The lookup gives the address of the element inside `windows`, not of a copy, and null for a
  // label that is not there.
  EXPECT_EQ(context.window("settings"), &settings);
  EXPECT_EQ(context.window("other"), nullptr);
  EXPECT_EQ(context.window_icon.rgba.size(), 32u * 32u * 4u);
}

TEST(BuildContext, WindowIconIsTheLogoAsThePackageIconHasIt) {
  // Both are made from the logo by the build: the window icon is the 32 px icon's pixels.
  GError* error = nullptr;
  GdkPixbuf* png = gdk_pixbuf_new_from_file(AMBRIN_BUILD_DIR "/icons/32x32.png", &error);
  // The message is evaluated just when the assertion fails, and then GDK-Pixbuf has set `error`;
  // after a successful load it is still null.
  ASSERT_NE(png, nullptr) << error->message;
  ASSERT_EQ(gdk_pixbuf_get_width(png), 32);
  ASSERT_EQ(gdk_pixbuf_get_height(png), 32);
  // With an alpha channel a pixel takes 4 bytes, which the row length of 32 * 4 = 128 below relies
  // on.
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(png));
  const auto icon = build_context().window_icon.rgba;
  const guchar* pixels = gdk_pixbuf_read_pixels(png);
  // GDK-Pixbuf may pad its rows, so the PNG is stepped through by its stride, while the icon's
  // rows follow each other directly every 128 bytes.
  const int stride = gdk_pixbuf_get_rowstride(png);
  for (int row = 0; row < 32; ++row) {
    EXPECT_EQ(icon.substr(row * 128, 128),
              std::string_view(reinterpret_cast<const char*>(pixels + row * stride), 128))
        << "row " << row;
  }
  g_object_unref(png);
  // The logo's rounded square: a transparent corner, an opaque middle.
  EXPECT_EQ(static_cast<unsigned char>(icon[3]), 0);
  // The fourth byte of a pixel is its alpha. The pixel at row 16, column 16 is number 16 * 32 + 16
  // = 528, so its alpha is byte 528 * 4 + 3 = 2115.
  EXPECT_EQ(static_cast<unsigned char>(icon[(16 * 32 + 16) * 4 + 3]), 255);
}

TEST(BuildContext, UpdaterChecksOneHttpsEndpointWithAMinisignKey) {
  auto context = build_context();
  ASSERT_EQ(context.updater.endpoints.size(), 1u);
  EXPECT_TRUE(context.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(context.updater.endpoints[0].ends_with("/latest.json"));

  // The key is Base64 of a minisign public-key file: two 56-character lines.
  const auto& key = context.updater.pubkey;
  // Must stop the test on failure, because the decoder writes 3 bytes for every 4 characters into
  // a fixed buffer: 152 characters give 114 bytes, which fit in 120.
  ASSERT_EQ(key.size(), 152u);
  unsigned char file[120] = {};
  int length = EVP_DecodeBlock(file, reinterpret_cast<const unsigned char*>(key.data()),
                               static_cast<int>(key.size()));
  // EVP_DecodeBlock counts padding as decoded zero bytes, so the length alone does not show that
  // the text ends here; the check for a newline at byte 113 does. Two lines of 56 characters and a
  // newline are 2 * 57 = 114 bytes.
  ASSERT_EQ(length, 114);
  std::string text(reinterpret_cast<char*>(file), 114);
  EXPECT_EQ(text.find('\n'), 56u);
  EXPECT_EQ(text[113], '\n');
  EXPECT_TRUE(text.starts_with("untrusted comment: "));
}

}  // namespace
}  // namespace ambrin::context
