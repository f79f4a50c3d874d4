// Client channels to our services (carrying the service token) and the typed clients over them.
#pragma once

#include <grpcpp/grpcpp.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "ostrel/common/fifo_mutex.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel {

// Turns an address as given in the *_ADDR variables into a gRPC target: "http://host:port" and
// "https://host:port" lose their scheme and any trailing "/"; anything else is kept.
std::string grpc_target(std::string_view address);

// True when the host of "host:port" (or "[v6]:port", or a URL) is a loopback address or "localhost".
bool is_loopback_address(std::string_view address);

// A channel to a backend that sends the service token with every call. The 4 MiB receive limit
// is enforced by the message traits, with the protocol's own status.
std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address);
// The same with channel arguments of the caller's (start from default_channel_arguments()).
std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address, const grpc::ChannelArguments& args);

// A channel to a Unix socket (the gateway's); no token is needed there.
std::shared_ptr<grpc::Channel> make_unix_channel(const std::filesystem::path& socket);

// Channel arguments every client channel uses.
grpc::ChannelArguments default_channel_arguments();

// A client of one service: a stub plus the lock that lets one call at a time use it.
template <class Service>
class ServiceClient {
 public:
  using Stub = typename Service::Stub;
  explicit ServiceClient(std::shared_ptr<grpc::Channel> channel)
      : channel_(std::move(channel)), stub_(Service::NewStub(channel_)) {}

  // Runs `f(stub)` holding the client's lock for the whole call, in arrival order. When `f`
  // returns a status, a reply that could not be read is reported with its own status and text.
  template <class F>
  auto call(F&& f) -> std::invoke_result_t<F, Stub&> {
    std::lock_guard lock(mu_);
    if constexpr (std::is_same_v<std::invoke_result_t<F, Stub&>, grpc::Status>) {
      wire::clear_receive_failure();
      grpc::Status st = std::forward<F>(f)(*stub_);
      if (auto failure = wire::take_receive_failure()) return *failure;
      return st;
    } else {
      return std::forward<F>(f)(*stub_);
    }
  }

  FifoMutex& mutex() { return mu_; }
  Stub& stub() { return *stub_; }
  const std::shared_ptr<grpc::Channel>& channel() const { return channel_; }

 private:
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<Stub> stub_;
  FifoMutex mu_;
};

namespace v1 = ::gitclient::v1;
using RepositoryServiceClient = ServiceClient<v1::RepositoryService>;
using HookServiceClient = ServiceClient<v1::HookService>;
using WorktreeServiceClient = ServiceClient<v1::WorktreeService>;
using SparseServiceClient = ServiceClient<v1::SparseService>;
using PolicyServiceClient = ServiceClient<v1::PolicyService>;
using PartialCloneServiceClient = ServiceClient<v1::PartialCloneService>;
using MaintenanceServiceClient = ServiceClient<v1::MaintenanceService>;
using AiServiceClient = ServiceClient<v1::AIService>;
using DiffServiceClient = ServiceClient<v1::DiffService>;
using IndexerServiceClient = ServiceClient<v1::IndexerService>;
using SearchServiceClient = ServiceClient<v1::SearchService>;
using CredentialServiceClient = ServiceClient<v1::CredentialService>;
using PullRequestServiceClient = ServiceClient<v1::PullRequestService>;
using CiServiceClient = ServiceClient<v1::CiService>;
using SystemServiceClient = ServiceClient<v1::SystemService>;

}  // namespace ostrel
