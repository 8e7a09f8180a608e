// Replaces one file over and over until it is killed, for the tests of writes cut short.
// ambrin_test_file_writer <path> <bytes> <unnamed|named>
// Each round writes <bytes> copies of one letter, the next letter each round.

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/file_write.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: ambrin_test_file_writer <path> <bytes> <unnamed|named>\n";
    return 2;
  }
  const std::filesystem::path path = argv[1];
  const auto size = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
  const ambrin::AtomicWriteOptions options{.unnamed_temporary = std::string(argv[3]) == "unnamed"};
  for (char letter = 'a';; letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1)) {
    if (auto failed = ambrin::replace_file(path, std::string(size, letter), options)) {
      std::cerr << failed.message() << "\n";
      return 1;
    }
  }
}
