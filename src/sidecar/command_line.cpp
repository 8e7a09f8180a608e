/*
 * Builds the text of the commands that install a package or start it. Both install commands are
 * written as one shell line and wrapped by through_shell, while the launch command names its
 * program directly. Whatever differs between platforms comes from the Conventions argument, so no
 * file is read and no state is kept.
 */
#include "sidecar/command_line.hpp"

namespace ambrin::sidecar {
namespace {

// The whole line travels as one argument after the shell's flag, so callers must quote paths and
// package names before they join them in.
SidecarCommand through_shell(const platform::Conventions& conventions, std::string text) {
  return {std::string(conventions.shell), {std::string(conventions.shell_flag), std::move(text)}};
}

}  // namespace

std::string node_runtime_folder_name(const platform::Conventions& conventions,
                                     std::string_view node_version) {
  return "node-" + std::string(node_version) + "-" + std::string(conventions.node_os) + "-x64";
}

SidecarCommand node_install_command(const platform::Conventions& conventions,
                                    std::string_view runtime_dir, std::string_view package) {
  const std::string npm = std::string(runtime_dir) + conventions.path_separator + "npm";
  return through_shell(conventions, conventions.quote(npm) + " --loglevel http install " +
                                        conventions.quote(package));
}

SidecarCommand uv_install_command(const platform::Conventions& conventions,
                                  std::string_view uv_program, std::string_view package) {
  // Quoted once because the name stands on both sides of the command chain.
  const std::string uv = conventions.quote(uv_program);
  return through_shell(conventions, uv + " venv --managed-python -p 3.13 -v" +
                                        std::string(conventions.command_chain) + uv +
                                        " pip install -v " + conventions.quote(package));
}

SidecarCommand venv_launch_command(const platform::Conventions& conventions,
                                   std::string_view package_dir, std::string_view package) {
  const char sep = conventions.path_separator;
  // No quoting here, since no shell reads this. With "/" as separator, "bin" as program folder and
  // no suffix, "/p" and "tool" give "/p/.venv/bin/tool".
  return {std::string(package_dir) + sep + ".venv" + sep + std::string(conventions.venv_programs) +
              sep + std::string(package) + std::string(conventions.executable_suffix),
          {}};
}

}  // namespace ambrin::sidecar
