// The remote account bindings of a repository: the listing joined with the stored credentials,
// and the upkeep that follows a remote's removal, rename or URL change.
#pragma once

#include <string>

#include "commands/dispatcher.h"
#include "ostrel/formats/account_writers.h"

namespace ostrel::desktop::commands::remote {

// Both load, change and save the bindings file under its lock; a file that cannot be read is
// reported and left as it was. The error is the reading or writing error's text.
Result<> clear_bound_remote_account(formats::AccountFileLocks& locks, const std::string& repo_id,
                                    const std::string& remote);
Result<> rename_bound_remote_account(formats::AccountFileLocks& locks, const std::string& repo_id,
                                     const std::string& old_name, const std::string& new_name);

// The host a new binding is stored under: the given host, else the credential's, else the
// provider's public host; "Unsupported forge provider" for a provider with none.
Result<std::string> resolve_repo_remote_binding_host(std::string_view provider_id, std::string_view host,
                                                     std::string_view credential_host);

// The commands' handlers, listed in the folder's table.
void list_bindings(AppState& app, CommandRequest req);
void set_binding(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::remote
