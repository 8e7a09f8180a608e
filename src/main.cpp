#include <cstdio>

int main() {
  std::puts("Ambrin 0.5.1");
  return 0;
}
