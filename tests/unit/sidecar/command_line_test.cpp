/*
 * Pins the exact command texts for installing and launching sidecar packages under the Windows and
 * Linux conventions. The conventions are passed in as values, so both sets are checked on one
 * system. Installs go to a shell as one text, while a launch names the program in the package's
 * environment directly.
 */
#include "sidecar/command_line.hpp"

#include <gtest/gtest.h>

namespace ambrin::sidecar {
namespace {

using platform::linux_conventions;
using platform::windows_conventions;

TEST(CommandLine, WindowsTextsAreTheCmdOnes) {
  const std::string runtime = R"(C:\Ambrin\resources\node\node-22.24.0-win-x64)";
  EXPECT_EQ(node_runtime_folder_name(windows_conventions(), "22.24.0"), "node-22.24.0-win-x64");
  EXPECT_EQ(
      node_install_command(windows_conventions(), runtime, "@scope/server"),
      (SidecarCommand{"cmd", {"/c", runtime + R"(\npm --loglevel http install @scope/server)"}}));
  // A local archive takes the place of the package name, and its backslashes stay as they are.
  EXPECT_EQ(node_install_command(windows_conventions(), runtime, R"(C:\r\ambrin-gateway-0.1.0.tgz)")
                .args[1],
            runtime + R"(\npm --loglevel http install C:\r\ambrin-gateway-0.1.0.tgz)");
  // `&` in cmd, like `;` in the Linux text, runs the second command even when the first one
  // failed.
  EXPECT_EQ(uv_install_command(windows_conventions(), R"(C:\Ambrin\uv.exe)", "mcp-server-time"),
            (SidecarCommand{"cmd",
                            {"/c", R"(C:\Ambrin\uv.exe venv --managed-python -p 3.13 -v & )"
                                   R"(C:\Ambrin\uv.exe pip install -v mcp-server-time)"}}));
  // Needs no shell and no arguments; Windows differs by the `Scripts` folder and the `.exe`
  // ending.
  EXPECT_EQ(venv_launch_command(windows_conventions(), R"(C:\d\.cache\time)", "mcp-server-time"),
            (SidecarCommand{R"(C:\d\.cache\time\.venv\Scripts\mcp-server-time.exe)", {}}));
}

TEST(CommandLine, LinuxTextsRunThroughTheShell) {
  EXPECT_EQ(node_runtime_folder_name(linux_conventions(), "22.24.0"), "node-22.24.0-linux-x64");
  EXPECT_EQ(node_install_command(linux_conventions(), "/opt/a/node/bin", "@scope/server"),
            (SidecarCommand{"/bin/sh",
                            {"-c", "/opt/a/node/bin/npm --loglevel http install @scope/server"}}));
  EXPECT_EQ(uv_install_command(linux_conventions(), "/opt/a/uv", "mcp-server-time"),
            (SidecarCommand{"/bin/sh",
                            {"-c",
                             "/opt/a/uv venv --managed-python -p 3.13 -v ; "
                             "/opt/a/uv pip install -v mcp-server-time"}}));
  EXPECT_EQ(venv_launch_command(linux_conventions(), "/d/.cache/time", "mcp-server-time"),
            (SidecarCommand{"/d/.cache/time/.venv/bin/mcp-server-time", {}}));
  // A folder with a blank stays one word for the shell.
  EXPECT_EQ(node_install_command(linux_conventions(), "/home/a b/bin", "/home/a b/g.tgz").args[1],
            "'/home/a b/bin/npm' --loglevel http install '/home/a b/g.tgz'");
}

}  // namespace
}  // namespace ambrin::sidecar
