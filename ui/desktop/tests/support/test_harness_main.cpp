// The harness with the test commands installed, for end-to-end tests and the benchmark.
#include <iostream>

#include "app/harness.h"
#include "support/support.h"

int main() {
  std::ios::sync_with_stdio(false);
  return ostrel::desktop::app::run_harness(std::cin, std::cout, ostrel::desktop::test::install_test_handlers);
}
