// The policy-hook mode: the policy hook scripts in repositories start the service with
// "policy-hook <context> <repository> [hook arguments]".
#pragma once

namespace ostrel::git_core::modes {

// Returns the exit status that becomes the hook's result.
int run_policy_hook(int argc, char** argv);

}  // namespace ostrel::git_core::modes
