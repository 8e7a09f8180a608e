#pragma once

#include <string>
#include <string_view>

#include "platform/conventions.hpp"
#include "sidecar/sidecar.hpp"

namespace ambrin::sidecar {

// The command lines of the runtimes, built as text for either platform.
// Paths come in as text in the platform's own form.

// "node-<version>-<os>-x64": the Node.js runtime's folder name.
std::string node_runtime_folder_name(const platform::Conventions& conventions,
                                     std::string_view node_version);

// npm of the runtime folder installing `package` into the working folder.
SidecarCommand node_install_command(const platform::Conventions& conventions,
                                    std::string_view runtime_dir, std::string_view package);

// A virtual environment made with uv, then `package` installed into it.
SidecarCommand uv_install_command(const platform::Conventions& conventions,
                                  std::string_view uv_program, std::string_view package);

// The program that a Python package installs into its virtual environment.
SidecarCommand venv_launch_command(const platform::Conventions& conventions,
                                   std::string_view package_dir, std::string_view package);

}  // namespace ambrin::sidecar
