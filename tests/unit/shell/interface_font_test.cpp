/*
 * Checks that font_family takes the family out of a font name, dropping style words and size,
 * keeping the first of several families, and giving nullopt when no family is left.
 */
#include "shell/gtk/interface_font.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace ambrin::shell::gtk {
namespace {

TEST(InterfaceFont, FamilyOfAFontName) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Cantarell 11", "Cantarell"},
      {"Noto Sans Bold Italic 10", "Noto Sans"},
      {"Sans", "Sans"},
      {"DejaVu Sans Mono, Monospace 12", "DejaVu Sans Mono"},
      {"11", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, family] : cases) EXPECT_EQ(font_family(name), family) << name;
}

}  // namespace
}  // namespace ambrin::shell::gtk
