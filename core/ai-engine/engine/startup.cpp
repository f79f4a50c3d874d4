#include "engine/startup.h"

#include <spdlog/spdlog.h>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/connect_backoff.h"
#include "providers/endpoint_policy.h"

namespace ostrel::ai_engine::engine {
namespace {

// The address must be an http(s) URL with a host and port, or a bare "host:port": the credential
// service reads the same variable as its own listen address, which is written without a scheme.
// The service token travels on this channel, so only a loopback host is accepted.
Result<> check_address(std::string_view address) {
  // The credential service's private socket in the run directory.
  if (address.starts_with("unix:/")) return success();
  providers::UrlParts parts;
  std::string url(address);
  if (url.find("://") == std::string::npos && !url.empty()) url = "http://" + url;
  if (!providers::split_url(url, parts) || (parts.scheme != "http" && parts.scheme != "https"))
    return invalid_argument("invalid credential service address '" + std::string(address) + "': not an http URL");
  if (!providers::is_loopback_host(parts.host))
    return invalid_argument("invalid credential service address '" + std::string(address) +
                            "': the service token is only sent to a loopback host");
  return success();
}

ConnectAttempt attempt(std::string_view address, const RetryPlan& plan) {
  auto channel = make_backend_channel(address);
  if (channel->WaitForConnected(std::chrono::system_clock::now() + plan.attempt_timeout)) return {channel, {}};
  return {nullptr, "transport error: connection refused or timed out"};
}

}  // namespace

Result<std::shared_ptr<grpc::Channel>> connect_with_retry(std::string_view address, const RetryPlan& plan) {
  if (auto ok = check_address(address); !ok) return ok.error();
  ConnectAttempt last = connect_with_backoff(
      ConnectBackoff{plan.attempts_with_wait, plan.first_wait, plan.max_wait},
      [&](bool) { return attempt(address, plan); },
      [&](int, const std::string& error) {
        spdlog::warn("Failed to connect to credential service, retrying uri={} error={}", address, error);
      });
  if (last.channel) return last.channel;
  return Error{ErrorCode::kUnavailable,
               "Failed to connect to " + std::string(address) + " after retries: " + last.error};
}

}  // namespace ostrel::ai_engine::engine
