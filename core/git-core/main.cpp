// Placeholder until the service start-up lands.
#include <cstdio>
int main() {
  std::fputs("ostrel-git-core: not built yet\n", stderr);
  return 1;
}
