#include "context/app_context.hpp"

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
  EXPECT_EQ(context.window("settings"), &settings);
  EXPECT_EQ(context.window("other"), nullptr);
  EXPECT_EQ(context.window_icon.rgba.size(), 32u * 32u * 4u);
}

TEST(BuildContext, UpdaterChecksOneHttpsEndpointWithAMinisignKey) {
  auto context = build_context();
  ASSERT_EQ(context.updater.endpoints.size(), 1u);
  EXPECT_TRUE(context.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(context.updater.endpoints[0].ends_with("/latest.json"));

  // The key is Base64 of a minisign public-key file: two 56-character lines.
  const auto& key = context.updater.pubkey;
  ASSERT_EQ(key.size(), 152u);
  unsigned char file[120] = {};
  int length = EVP_DecodeBlock(file, reinterpret_cast<const unsigned char*>(key.data()),
                               static_cast<int>(key.size()));
  ASSERT_EQ(length, 114);
  std::string text(reinterpret_cast<char*>(file), 114);
  EXPECT_EQ(text.find('\n'), 56u);
  EXPECT_EQ(text[113], '\n');
  EXPECT_TRUE(text.starts_with("untrusted comment: "));
}

}  // namespace
}  // namespace ambrin::context
