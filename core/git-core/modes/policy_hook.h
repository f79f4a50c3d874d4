// The policy-hook mode: the policy hook scripts in repositories start the service with
// "policy-hook <context> <repository> [hook arguments]"; it checks one commit message or one push
// against the repository's stored policy and answers git with its exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel::git_core::modes {

// Returns the exit status that becomes the hook's result.
int run_policy_hook(int argc, char** argv);

// The mode over explicit streams and arguments (everything after the mode word).
int run_policy_hook_with(const std::vector<std::string>& args, std::istream& in, std::ostream& err);

}  // namespace ostrel::git_core::modes
