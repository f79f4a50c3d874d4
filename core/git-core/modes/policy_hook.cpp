#include "modes/policy_hook.h"

#include <cstdio>

namespace ostrel::git_core::modes {

int run_policy_hook(int, char**) {
  std::fputs("Error: the policy-hook mode is not available in this build\n", stderr);
  return 1;
}

}  // namespace ostrel::git_core::modes
