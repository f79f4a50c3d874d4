#include "commands/clients.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands {
namespace {

// Reconnect quickly after the gateway restarts; a call never waits for a long back-off.
grpc::ChannelArguments channel_arguments() {
  grpc::ChannelArguments args = default_channel_arguments();
  args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
  // This is also the least time a connection attempt gets to finish its handshake: at 100 ms a
  // busy machine's gateway missed it and the command failed as "Service was not ready".
  args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 2000);
  args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 2000);
  return args;
}

}  // namespace

Result<std::filesystem::path> ui_run_dir() {
  auto run = ostrel_run_dir();
  if (!run && run.error().code == ErrorCode::kNotFound)
    return Error{ErrorCode::kNotFound, "Unable to locate home directory"};
  return run;
}

Result<std::string> gateway_uri(std::string_view value) {
  std::string text(trim_unicode_white_space(value));
  while (!text.empty() && text.back() == '/') text.pop_back();
  if (text.find("://") == std::string::npos) text = "http://" + text;
  std::size_t authority = text.find("://") + 3;
  std::size_t scheme_len = authority - 3;
  if (scheme_len == 0 || authority >= text.size() || text[authority] == '/')
    return Error{ErrorCode::kInvalidArgument, "invalid URI"};
  return text;
}

Clients Clients::over(std::shared_ptr<grpc::Channel> channel) {
  Clients c;
  c.channel = channel;
  c.repository = std::make_shared<AppClient<v1::RepositoryService>>(channel);
  c.diff = std::make_shared<AppClient<v1::DiffService>>(channel);
  c.indexer = std::make_shared<AppClient<v1::IndexerService>>(channel);
  c.pull_request = std::make_shared<AppClient<v1::PullRequestService>>(channel);
  c.ci = std::make_shared<AppClient<v1::CiService>>(channel);
  c.system = std::make_shared<AppClient<v1::SystemService>>(channel);
  c.sparse = std::make_shared<AppClient<v1::SparseService>>(channel);
  c.partial_clone = std::make_shared<AppClient<v1::PartialCloneService>>(channel);
  c.worktree = std::make_shared<AppClient<v1::WorktreeService>>(channel);
  c.maintenance = std::make_shared<AppClient<v1::MaintenanceService>>(channel);
  c.policy = std::make_shared<AppClient<v1::PolicyService>>(channel);
  c.hook = std::make_shared<AppClient<v1::HookService>>(channel);
  c.credential = std::make_shared<AppClient<v1::CredentialService>>(channel);
  c.search = std::make_shared<AppClient<v1::SearchService>>(channel);
  c.ai = std::make_shared<AppClient<v1::AIService>>(channel);
  return c;
}

Result<Clients> Clients::create() {
  if (const char* addr = std::getenv("OSTREL_GATEWAY_ADDR")) {
    auto uri = gateway_uri(addr);
    if (!uri) return uri.error();
    // A TCP gateway is reached like any of our services: with the service token.
    return over(make_backend_channel(*uri, channel_arguments()));
  }
  auto dir = ui_run_dir();
  if (!dir) return dir.error();
  auto socket = *dir / "gateway.sock";
  return over(
      grpc::CreateCustomChannel("unix:" + socket.string(), grpc::InsecureChannelCredentials(), channel_arguments()));
}

}  // namespace ostrel::desktop::commands
