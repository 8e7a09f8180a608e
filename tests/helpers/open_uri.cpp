// Opens one address with the user's default program as the program does, with a web engine
// setting made for itself alone, in a process of its own: the desktop's handler lookup reads
// the environment once per process.
// ambrin_test_open_uri <uri>
// Exits 0 when the address was handed to a program, 1 with the error on standard error.

#include <iostream>

#include "platform/self_environment.hpp"
#include "platform/uri_launcher.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ambrin_test_open_uri <uri>\n";
    return 2;
  }
  ambrin::platform::set_for_self("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
  const auto opened = ambrin::open_with_default_program(argv[1]);
  if (!opened.ok()) {
    std::cerr << opened.error() << "\n";
    return 1;
  }
  return 0;
}
