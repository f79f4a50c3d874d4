#include "ostrel/common/rpc/servers.h"

#include <grpcpp/resource_quota.h>
#include <grpcpp/security/server_credentials.h>

#include <stdexcept>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/proto/wire.h"

namespace ostrel {

std::shared_ptr<grpc::ServerCredentials> backend_server_credentials() {
  // Local-TCP credentials refuse peers that are not on this machine; the wire stays plain HTTP/2.
  auto creds = grpc::experimental::LocalServerCredentials(LOCAL_TCP);
  creds->SetAuthMetadataProcessor(service_token_check());
  return creds;
}

std::shared_ptr<grpc::ServerCredentials> unix_server_credentials() {
  return grpc::experimental::LocalServerCredentials(UDS);
}

void apply_server_defaults(grpc::ServerBuilder& builder) {
  builder.SetMaxReceiveMessageSize(wire::kTransportReceiveLimit);
  builder.SetMaxSendMessageSize(-1);
  // The builder keeps its own reference to the quota.
  grpc::ResourceQuota quota("ostrel-server-transport");
  quota.Resize(kServerTransportMemory);
  builder.SetResourceQuota(quota);
  // A second server on a taken port must fail rather than silently share it.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
}

std::unique_ptr<grpc::Server> start_backend_server(const std::string& address,
                                                   const std::vector<grpc::Service*>& services, int* bound_port) {
  if (!is_loopback_address(address))
    throw std::invalid_argument("refusing to listen on " + address + ": only loopback addresses are allowed");
  grpc::ServerBuilder builder;
  apply_server_defaults(builder);
  int port = 0;
  builder.AddListeningPort(grpc_target(address), backend_server_credentials(), &port);
  for (auto* s : services) builder.RegisterService(s);
  auto server = builder.BuildAndStart();
  if (!server || port == 0)
    throw std::runtime_error("cannot listen on " + address + ": address in use or not permitted");
  if (bound_port) *bound_port = port;
  return server;
}

}  // namespace ostrel
