/*
 * Opens the gRPC channels to the backends and shares them among typed service clients. There are
 * two ways in: connect_all blocks until each backend has answered, with retries, and returns
 * clients already marked settled; open_all returns at once with the flags cleared, and settle_all
 * later waits and sets them. Both put their channels in kBackendEndpoints order and hand them to
 * over, and the same index selects the settled flag in settle_all and handles. The flags are
 * shared pointers, so copies of InnerClients and handles taken earlier see the change.
 */
#include "forwarding/backend_clients.h"

#include <algorithm>

#include "ostrel/common/endpoints.h"
#include "ostrel/common/rpc/connect_backoff.h"
#include "startup/loggers.h"

namespace ostrel::gateway::forwarding {
namespace {

// Accepts a letter followed by letters, digits, "+", "-" or ".", so "git+ssh" passes while "1http"
// and an empty scheme do not. The casts are needed because the character functions are undefined
// for negative char values.
bool is_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Makes a new channel for each try and drives it to READY. Without a limit the wait has no
// deadline, but gRPC's connect time-out is then 20 seconds, and a refused connection still ends
// the try.
ConnectAttempt try_connect(const std::string& address, std::optional<std::chrono::milliseconds> limit) {
  auto channel = make_gateway_backend_channel(address, limit.value_or(std::chrono::milliseconds(20000)));
  auto deadline = limit ? std::chrono::system_clock::now() + *limit : std::chrono::system_clock::time_point::max();
  // Passing true asks an idle channel to start connecting; without it the loop would wait on a
  // channel that does nothing. The loop is needed because a channel passes through other states,
  // such as CONNECTING, before READY.
  auto state = channel->GetState(true);
  while (state != GRPC_CHANNEL_READY) {
    // The first failed connection ends the try instead of leaving gRPC to reconnect, so the pauses
    // between tries are set by the caller's retry timing.
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN)
      return {nullptr, "transport error: cannot connect to " + grpc_target(address)};
    if (!channel->WaitForStateChange(state, deadline))
      return {nullptr, "transport error: connect to " + grpc_target(address) + " timed out"};
    state = channel->GetState(true);
  }
  return {channel, {}};
}

}  // namespace

std::string endpoint_uri_error(const std::string& address) {
  if (address.empty()) return "empty string";
  for (unsigned char c : address)
    if (c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
      return "invalid uri character";
  auto sep = address.find("://");
  if (sep != std::string::npos) {
    if (!is_scheme(std::string_view(address).substr(0, sep))) return "invalid scheme";
    std::string_view rest = std::string_view(address).substr(sep + 3);
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return "invalid authority";
  }
  return {};
}

std::shared_ptr<grpc::Channel> make_gateway_backend_channel(const std::string& address,
                                                            std::chrono::milliseconds connect_limit) {
  grpc::ChannelArguments args = default_channel_arguments();
  // gRPC takes the minimum reconnect backoff as the connect time-out of every attempt.
  args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, static_cast<int>(connect_limit.count()));
  // A backend restarted by the supervisor should be reachable again on the next calls, not after
  // gRPC's default back-off of up to two minutes.
  args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
  // Caps the growth of the pause, so a backend that has been down for long is still tried about
  // once a second.
  args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
  // Gives the channel its own connections. In gRPC's global pool, channels with the same target
  // and arguments share connections and their back-off state, so a new try could inherit the wait
  // of the one before.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return make_backend_channel(address, args);
}

Result<std::shared_ptr<grpc::Channel>> connect_with_retry(const std::string& address, const RetryTiming& timing) {
  // Checked before the first try, since a malformed address would fail the same way on each retry.
  if (std::string error = endpoint_uri_error(address); !error.empty())
    return invalid_argument("invalid endpoint URI: " + error);
  auto log = startup::logger(startup::kLogClients);
  // The last attempt waits without a limit: a backend that is merely slow to start is still reached.
  ConnectAttempt last = connect_with_backoff(
      ConnectBackoff{timing.attempts, timing.first_pause, timing.max_pause},
      [&](bool final_attempt) {
        return try_connect(address, final_attempt ? std::nullopt : std::optional(timing.connect_limit));
      },
      [&](int attempt, const std::string& error) {
        log->warn("Failed to connect, retrying attempt={} uri={} error={}", attempt, address, error);
      });
  // A null channel is the failure mark, and last.error then holds the text of the final try alone;
  // earlier ones were logged as they happened.
  if (last.channel) return last.channel;
  return Error{ErrorCode::kUnavailable, "failed to connect after retries: " + last.error};
}

// Does no waiting, so an unreachable backend is no error here, but one malformed address fails the
// whole call.
Result<InnerClients> InnerClients::open_all(const RetryTiming& timing) {
  std::shared_ptr<grpc::Channel> channels[kBackendEndpoints.size()];
  for (std::size_t i = 0; i < kBackendEndpoints.size(); ++i) {
    std::string address = client_address_from_env(*kBackendEndpoints[i]);
    if (std::string error = endpoint_uri_error(address); !error.empty())
      return invalid_argument("invalid endpoint URI: " + error);
    channels[i] = make_gateway_backend_channel(address, timing.connect_limit);
  }
  InnerClients c = over(channels[0], channels[1], channels[2], channels[3], channels[4], channels[5]);
  // over marks its flags as settled, which is wrong for channels that have not connected yet. They
  // are cleared before c is returned, so no caller sees the early value.
  for (auto& s : c.settled) s->store(false);
  return c;
}

void InnerClients::settle_all(std::chrono::milliseconds limit) const {
  auto log = startup::logger(startup::kLogClients);
  // Has to follow kBackendEndpoints, because i below selects the channel, the address in the log
  // and the settled flag together. One client per backend is enough, as the others on git core use
  // the same channel as repo.
  const std::shared_ptr<grpc::Channel> channels[] = {repo->channel(), credentials->channel(), search->channel(),
                                                     diff->channel(), indexer->channel(),     ai->channel()};
  for (const auto& ch : channels) (void)ch->GetState(true);  // all six connect side by side
  // One deadline covers the whole loop, so the call takes about `limit` at most in total. With 60
  // seconds, a first backend that needs 40 leaves 20 for the rest; a backend that is already
  // connected passes even after the deadline.
  const auto deadline = std::chrono::system_clock::now() + limit;
  bool all = true;
  for (std::size_t i = 0; i < std::size(channels); ++i) {
    if (!channels[i]->WaitForConnected(deadline)) {
      all = false;
      log->error("Backend not reached during start-up uri={}", client_address_from_env(*kBackendEndpoints[i]));
    }
    // Set in index order after each wait, so a backend that connected early stays unsettled until
    // those before it are done. The method can be const because it changes the shared flag, not
    // the pointer.
    settled[i]->store(true);
  }
  if (all) log->info("Inner services connected");
}

// The six parameters have the same type, so a swapped pair would compile and send calls to the
// wrong backend. The repo channel carries seven clients; the other five have one each.
InnerClients InnerClients::over(std::shared_ptr<grpc::Channel> repo, std::shared_ptr<grpc::Channel> cred,
                                std::shared_ptr<grpc::Channel> search, std::shared_ptr<grpc::Channel> diff,
                                std::shared_ptr<grpc::Channel> indexer, std::shared_ptr<grpc::Channel> ai) {
  InnerClients c;
  c.repo = std::make_shared<RepositoryServiceClient>(repo);
  c.diff = std::make_shared<DiffServiceClient>(diff);
  c.indexer = std::make_shared<IndexerServiceClient>(indexer);
  c.worktree = std::make_shared<WorktreeServiceClient>(repo);
  c.sparse = std::make_shared<SparseServiceClient>(repo);
  c.partial_clone = std::make_shared<PartialCloneServiceClient>(repo);
  c.maintenance = std::make_shared<MaintenanceServiceClient>(repo);
  c.policy = std::make_shared<PolicyServiceClient>(repo);
  c.hooks = std::make_shared<HookServiceClient>(repo);
  c.credentials = std::make_shared<CredentialServiceClient>(cred);
  c.search = std::make_shared<SearchServiceClient>(search);
  c.ai = std::make_shared<AiServiceClient>(ai);
  // Each backend gets a separate flag, starting true because the caller is expected to pass
  // connected channels.
  for (auto& s : c.settled) s = std::make_shared<std::atomic<bool>>(true);
  return c;
}

Result<InnerClients> InnerClients::connect_all(const RetryTiming& timing) {
  std::shared_ptr<grpc::Channel> channels[kBackendEndpoints.size()];
  for (std::size_t i = 0; i < kBackendEndpoints.size(); ++i) {
    auto channel = connect_with_retry(client_address_from_env(*kBackendEndpoints[i]), timing);
    // Channels opened so far are released with the array, so a failure leaves no partial set
    // behind.
    if (!channel.ok()) return std::move(channel).error();
    channels[i] = *std::move(channel);
  }
  // Ties the positions to the parameter order of over at compile time. The literal indexes in
  // open_all, settle_all and handles rest on the same order, so a reordered list has to be
  // followed there too.
  static_assert(kBackendEndpoints[0] == &kGitCoreEndpoint && kBackendEndpoints[1] == &kCredEndpoint &&
                kBackendEndpoints[2] == &kSearchEndpoint && kBackendEndpoints[3] == &kDiffEngineEndpoint &&
                kBackendEndpoints[4] == &kIndexerEndpoint && kBackendEndpoints[5] == &kAiEngineEndpoint);
  InnerClients c = over(channels[0], channels[1], channels[2], channels[3], channels[4], channels[5]);
  startup::logger(startup::kLogClients)->info("Inner services connected");
  return c;
}

std::vector<ClientHandle> InnerClients::handles() const {
  // The index must name the backend that the client's channel leads to; otherwise calls would wait
  // on another backend's flag. DiffService, for example, is second in the list below but uses 3,
  // the place of the diff engine.
  auto h = [&](const std::string& service, auto& client, std::size_t backend) {
    return ClientHandle{"gitclient.v1." + service, client->channel(), settled[backend]};
  };
  // Backends in the order of kBackendEndpoints: git core, credentials, search, diff, indexer, AI.
  return {h("RepositoryService", repo, 0),
          h("DiffService", diff, 3),
          h("IndexerService", indexer, 4),
          h("WorktreeService", worktree, 0),
          h("SparseService", sparse, 0),
          h("PartialCloneService", partial_clone, 0),
          h("MaintenanceService", maintenance, 0),
          h("PolicyService", policy, 0),
          h("HookService", hooks, 0),
          h("CredentialService", credentials, 1),
          h("SearchService", search, 2),
          h("AIService", ai, 5)};
}

}  // namespace ostrel::gateway::forwarding
