#include "platform/windows/naming.hpp"

#include <gtest/gtest.h>

namespace ambrin::platform::windows {
namespace {

TEST(ExtendedPrefix, RemovedOnlyWhereTheShortFormNamesTheSameFile) {
  // With the prefix and "C:\\" a name of 250 units makes 257 of the 260 allowed.
  const std::string long_name(250, 'a');
  std::string wide_name;  // 250 UTF-16 units in 500 bytes
  for (int i = 0; i < 125; ++i) wide_name += "\xF0\x9F\x98\x80";
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"(\\?\C:\Program Files\Ambrin\resources\node\node-22.24.0-win-x64)",
       R"(C:\Program Files\Ambrin\resources\node\node-22.24.0-win-x64)"},
      {R"(\\?\d:\)", R"(d:\)"},
      // Other kinds of prefix stay.
      {R"(\\?\UNC\server\share\x)", R"(\\?\UNC\server\share\x)"},
      {R"(\\?\Volume{1234}\x)", R"(\\?\Volume{1234}\x)"},
      {R"(C:\plain)", R"(C:\plain)"},
      // Names that the short form would read differently.
      {R"(\\?\C:\a\..\b)", R"(\\?\C:\a\..\b)"},
      {R"(\\?\C:\a\.\b)", R"(\\?\C:\a\.\b)"},
      {R"(\\?\C:\a\b.)", R"(\\?\C:\a\b.)"},
      {R"(\\?\C:\a\b )", R"(\\?\C:\a\b )"},
      {R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
      {"\\\\?\\C:\\a\tb", "\\\\?\\C:\\a\tb"},
      // Reserved device names, whatever the case and extension.
      {R"(\\?\C:\x\con)", R"(\\?\C:\x\con)"},
      {R"(\\?\C:\x\Lpt9.txt)", R"(\\?\C:\x\Lpt9.txt)"},
      {R"(\\?\C:\x\nul .txt)", R"(\\?\C:\x\nul .txt)"},
      {R"(\\?\C:\x\COM10)", R"(C:\x\COM10)"},
      {R"(\\?\C:\x\.con)", R"(C:\x\.con)"},
      // The whole path counts UTF-16 code units, prefix included.
      {"\\\\?\\C:\\" + long_name + "\\b", "C:\\" + long_name + "\\b"},
      {"\\\\?\\C:\\" + long_name + "\\bbbb", "\\\\?\\C:\\" + long_name + "\\bbbb"},
      {"\\\\?\\C:\\" + wide_name, "C:\\" + wide_name},
      {"\\\\?\\C:\\\xFF", "\\\\?\\C:\\\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_extended_prefix(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ambrin::platform::windows
