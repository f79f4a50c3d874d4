// The gateway's channels to the six backends and the twelve service clients over them. Each client
// is a ServiceClient (typed stub + first-come-first-served lock, taken by the gateway's own callers);
// copies of InnerClients share the same clients. Forwarded calls are ordered by the forwarding table.
#pragma once

#include <chrono>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::gateway::forwarding {

struct RetryTiming {
  int attempts = 10;
  std::chrono::milliseconds connect_limit{2000};
  std::chrono::milliseconds first_pause{200};
  std::chrono::milliseconds max_pause{5000};
};

// Checks the address as an endpoint URI; returns the parse error's text, or empty when it parses.
std::string endpoint_uri_error(const std::string& address);

// A channel to a backend carrying the service token. A lost connection is retried quickly and each
// connection attempt is bounded by the connect limit, so a restarted backend is reached again soon.
std::shared_ptr<grpc::Channel> make_gateway_backend_channel(const std::string& address,
                                                            std::chrono::milliseconds connect_limit);

// Connects with the retries and pauses of `timing`, then once more without a limit. Fails with
// "invalid endpoint URI: <reason>" or "failed to connect after retries: <last transport error>".
Result<std::shared_ptr<grpc::Channel>> connect_with_retry(const std::string& address, const RetryTiming& timing = {});

// One forwardable client: the service it calls and its channel.
struct ClientHandle {
  std::string service;  // full name, e.g. "gitclient.v1.RepositoryService"
  std::shared_ptr<grpc::Channel> channel;
  // False until the backend was first reached (or given up on): calls made before wait for it
  // instead of failing while it starts.
  std::shared_ptr<const std::atomic<bool>> settled;
};

struct InnerClients {
  std::shared_ptr<RepositoryServiceClient> repo;
  std::shared_ptr<DiffServiceClient> diff;
  std::shared_ptr<IndexerServiceClient> indexer;
  std::shared_ptr<WorktreeServiceClient> worktree;
  std::shared_ptr<SparseServiceClient> sparse;
  std::shared_ptr<PartialCloneServiceClient> partial_clone;
  std::shared_ptr<MaintenanceServiceClient> maintenance;
  std::shared_ptr<PolicyServiceClient> policy;
  std::shared_ptr<HookServiceClient> hooks;
  std::shared_ptr<CredentialServiceClient> credentials;
  std::shared_ptr<SearchServiceClient> search;
  std::shared_ptr<AiServiceClient> ai;

  // Per backend, in the order of kBackendEndpoints: whether it was first reached (or given up on).
  std::array<std::shared_ptr<std::atomic<bool>>, 6> settled;

  // Builds the twelve clients over already connected channels (settled).
  static InnerClients over(std::shared_ptr<grpc::Channel> repo, std::shared_ptr<grpc::Channel> cred,
                           std::shared_ptr<grpc::Channel> search, std::shared_ptr<grpc::Channel> diff,
                           std::shared_ptr<grpc::Channel> indexer, std::shared_ptr<grpc::Channel> ai);

  // Connects the six channels one after another, in the order of kBackendEndpoints, each at its
  // client variable's address (ostrel/common/endpoints.h); the first failure ends it.
  static Result<InnerClients> connect_all(const RetryTiming& timing = {});

  // Opens the six channels without waiting for any backend (none settled), so the gateway can
  // serve while its backends start; settle_all() then waits for each in the background.
  static Result<InnerClients> open_all(const RetryTiming& timing = {});
  // Waits until each backend of open_all() is reached, at most `limit` each, and marks it settled
  // either way (a backend still missing then fails its calls at once, as after a crash).
  void settle_all(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

  // The twelve clients with their service names, for the forwarding table.
  std::vector<ClientHandle> handles() const;
};

}  // namespace ostrel::gateway::forwarding
