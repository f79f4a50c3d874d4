// Default forge accounts per provider and host (the preferences file), the check that a stored
// credential may serve as one, and the forges' display names and public hosts.
#pragma once

#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::forge {

// Nothing when the credential is a token for the provider and host (an empty service or host
// on the credential matches any), else the refusal text.
Result<> validate_forge_default_credential(const gitclient::v1::CredentialMetadata& credential,
                                           std::string_view provider_id, std::string_view host);

// "GitHub", "GitLab", "Gitea", "Bitbucket", "Azure DevOps", or "Forge".
std::string forge_provider_display_name(std::string_view provider_id);
// The forge's public host, or empty for an unknown provider.
std::string default_forge_host(std::string_view provider_id);

// The commands' handlers, listed in the folder's table.
void set_default(AppState& app, CommandRequest req);
void list_preferences(AppState& app, CommandRequest req);
void refresh(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::forge
