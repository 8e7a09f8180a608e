/*
 * Passes the arguments after the program name to `run`, which never returns.
 */
#include <string>
#include <vector>

#include "lib/run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ambrin::lib::run(ambrin::lib::program(), ambrin::lib::parse_run_options(args));
}
