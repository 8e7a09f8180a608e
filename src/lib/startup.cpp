#include "lib/startup.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

namespace ambrin::lib {

void fail_startup(const std::string& message) {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // Tasks may still run; they are dropped, never joined.
  std::_Exit(101);
}

}  // namespace ambrin::lib
