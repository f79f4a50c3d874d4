// Settles, for one pull-request or CI request, the remote, the forge, the forge's name of the
// repository and the adapter (signed in with the account bound to that remote, if any).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forge/adapter.h"
#include "forge/rest_adapter.h"
#include "forwarding/backend_clients.h"
#include "system/repo_remotes.h"

namespace ostrel::gateway::forge {

// Everything the forge services share; built once at start-up.
struct ForgeRuntime {
  std::shared_ptr<ForgeAdapters> registry;
  std::shared_ptr<system::RepoRemoteStore> remotes;
  std::optional<forwarding::InnerClients> clients;  // for bound accounts; absent in some tests
  ForgeContext context;                             // trust may be null
};

struct ResolvedForgeRequest {
  std::string repo_path;
  std::optional<std::string> remote_name;
  std::shared_ptr<const ForgeAdapter> adapter;
  int32_t forge = 0;
};

// Remote store questions, answered from the stored list (ids compared exactly).
std::vector<std::string> remote_names(const system::RepoRemoteStore& store, const std::string& repo_id);
std::optional<std::string> primary_remote_name(const system::RepoRemoteStore& store, const std::string& repo_id);
std::optional<std::string> resolve_remote_url(const system::RepoRemoteStore& store, const std::string& repo_id,
                                              const std::optional<std::string>& remote);

// Never fails: whatever is missing falls back to the hint, the repository id and the registry.
ResolvedForgeRequest resolve_repo_forge_request(const ForgeRuntime& runtime, const std::string& repo_id,
                                                const std::optional<std::string>& remote, int32_t forge_hint);

// The remotes a list asks, in order: those whose URL maps to `forge` (any known forge for 0);
// else the primary remote; else one ask without a remote (nullopt).
std::vector<std::optional<std::string>> remote_candidates(const system::RepoRemoteStore& store,
                                                          const std::string& repo_id, int32_t forge);

// The one-off adapter for a bound account, or nothing (the caller uses the registry).
std::shared_ptr<const ForgeAdapter> bound_remote_adapter(const ForgeRuntime& runtime, const std::string& repo_id,
                                                         const std::string& remote_name,
                                                         const std::optional<std::string>& remote_url);

}  // namespace ostrel::gateway::forge
