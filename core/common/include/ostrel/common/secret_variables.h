// The environment variables that hold secrets the system reads (forge tokens and passwords, the
// service token, signing and access keys): one list, so that no program that is not ours (git,
// its hooks and filters, openers, tools) ever inherits one.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr std::array<std::string_view, 8> kSecretVariables = {"OSTREL_SERVICE_TOKEN",
                                                                     "GITHUB_TOKEN",
                                                                     "GITLAB_TOKEN",
                                                                     "GITEA_TOKEN",
                                                                     "BITBUCKET_APP_PASSWORD",
                                                                     "AZURE_DEVOPS_TOKEN",
                                                                     "OSTREL_GOOGLE_ACCESS_TOKEN",
                                                                     "OSTREL_MCP_AUDIT_SIGN_KEY"};

bool is_secret_variable(std::string_view name);

// Removes every secret variable from "NAME=value" entries (a bare "NAME" entry too).
void remove_secret_variables(std::vector<std::string>& env);
// The same for a map of names to values.
void remove_secret_variables(std::map<std::string, std::string>& env);

}  // namespace ostrel
