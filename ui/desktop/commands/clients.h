// The gateway channel and the fifteen service clients over it, each behind its own lock that
// callers get in arrival order.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::desktop::commands {

struct Clients {
  std::shared_ptr<grpc::Channel> channel;
  std::shared_ptr<RepositoryServiceClient> repository;
  std::shared_ptr<DiffServiceClient> diff;
  std::shared_ptr<IndexerServiceClient> indexer;
  std::shared_ptr<PullRequestServiceClient> pull_request;
  std::shared_ptr<CiServiceClient> ci;
  std::shared_ptr<SystemServiceClient> system;
  std::shared_ptr<SparseServiceClient> sparse;
  std::shared_ptr<PartialCloneServiceClient> partial_clone;
  std::shared_ptr<WorktreeServiceClient> worktree;
  std::shared_ptr<MaintenanceServiceClient> maintenance;
  std::shared_ptr<PolicyServiceClient> policy;
  std::shared_ptr<HookServiceClient> hook;
  std::shared_ptr<CredentialServiceClient> credential;
  std::shared_ptr<SearchServiceClient> search;
  std::shared_ptr<AiServiceClient> ai;

  // One lazily connected channel: OSTREL_GATEWAY_ADDR over TCP with the service token when set,
  // else "gateway.sock" in the run directory. Never waits for the gateway. Plain-text errors:
  // "Unable to locate home directory", the system's text, or "invalid URI".
  static Result<Clients> create();
  static Clients over(std::shared_ptr<grpc::Channel> channel);
};

// The run directory of the commands (created), or "Unable to locate home directory" / the
// system's text.
Result<std::filesystem::path> ui_run_dir();

// The URI of an OSTREL_GATEWAY_ADDR value: trimmed, trailing "/" removed, "http://" added when
// there is no scheme; "invalid URI" when no authority remains.
Result<std::string> gateway_uri(std::string_view value);

}  // namespace ostrel::desktop::commands
