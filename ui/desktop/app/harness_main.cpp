// ostrel-app-harness: the application core without its window, driven by JSON lines
// {"id","cmd","args"} on standard input; answers and events are JSON lines on standard output.
#include <iostream>

#include "app/harness.h"

int main() {
  std::ios::sync_with_stdio(false);
  return ostrel::desktop::app::run_harness(std::cin, std::cout);
}
