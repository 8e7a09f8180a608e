// Replaces one file once while the system refuses one step of the unnamed temporary file, as a
// file system, a sandbox or a machine without /proc may: opening a file without a name, or
// linking one into the folder (which goes through /proc/self/fd).
// ambrin_test_refused_write <path> <bytes> <open|link> <errno>
// Exits 0 when the write succeeded, 1 with the error on standard error when it failed.

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/file_write.hpp"

namespace {

// The flag bit that, with O_DIRECTORY, makes up O_TMPFILE.
constexpr unsigned kUnnamedBit = 020000000;

bool refuse(const std::string& step, unsigned error) {
  const unsigned answer = SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA);
  const auto arg2_low = static_cast<unsigned>(offsetof(seccomp_data, args[2]));
  sock_filter open_filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg2_low),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, answer),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_filter link_filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, answer),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{};
  if (step == "open") {
    program = {static_cast<unsigned short>(std::size(open_filter)), open_filter};
  } else if (step == "link") {
    program = {static_cast<unsigned short>(std::size(link_filter)), link_filter};
  } else {
    return false;
  }
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: ambrin_test_refused_write <path> <bytes> <open|link> <errno>\n";
    return 2;
  }
  if (!refuse(argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)))) {
    std::cerr << "cannot refuse " << argv[3] << "\n";
    return 2;
  }
  const auto written = ambrin::write_file_atomically(argv[1], argv[2]);
  if (!written.ok()) {
    std::cerr << written.error() << "\n";
    return 1;
  }
  return 0;
}
