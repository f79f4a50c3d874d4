/*
 * Prints the fault to standard error, which is unbuffered, before abort ends the process.
 */
#include "parse/runtime_fault.h"

#include <cstdio>
#include <cstdlib>

namespace structural_diff {

void stop_on_runtime_fault(const std::string& what) {
  std::fprintf(stderr, "structural diff stopped: %s\n", what.c_str());
  std::abort();
}

}  // namespace structural_diff
