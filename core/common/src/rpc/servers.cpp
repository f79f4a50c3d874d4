#include "ostrel/common/rpc/servers.h"

#include <grpcpp/resource_quota.h>
#include <grpcpp/security/server_credentials.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ostrel/common/endpoints.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/unique_fd.h"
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

std::shared_ptr<grpc::ServerCredentials> private_socket_server_credentials() {
  auto creds = grpc::experimental::LocalServerCredentials(UDS);
  creds->SetAuthMetadataProcessor(service_token_check());
  return creds;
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

namespace {

Error cannot_listen(const std::string& address, const std::string& why) {
  return {ErrorCode::kUnavailable, "cannot listen on " + address + ": " + why};
}

// Makes the socket's place ready: its folder private, no live listener there (a second instance on
// the same run directory fails instead of taking the first one's socket), a stale socket of an
// ended run removed.
Result<> prepare_private_socket(const std::filesystem::path& path) {
  if (path.string().size() >= sizeof(sockaddr_un{}.sun_path))
    return cannot_listen(path.string(), "socket path longer than 107 bytes");
  // The folder is what keeps other users out: private wherever it is.
  if (Result<> folder = make_private_folder(path.parent_path()); !folder)
    return Error{ErrorCode::kUnavailable, folder.error().message};
  if (::chmod(path.parent_path().c_str(), 0700) != 0) return cannot_listen(path.string(), std::strerror(errno));
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return success();
  if (!S_ISSOCK(st.st_mode)) return cannot_listen(path.string(), "not a socket");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return cannot_listen(path.string(), std::strerror(errno));
  const bool live = ::connect(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  fd.reset();
  if (live) return cannot_listen(path.string(), "address in use");
  ::unlink(path.c_str());
  return success();
}

}  // namespace

Result<UniqueFd> bind_private_socket(const std::filesystem::path& path) {
  if (auto ready = prepare_private_socket(path); !ready) return std::move(ready).error();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return cannot_listen(path.string(), std::strerror(errno));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
      ::listen(fd.fd, SOMAXCONN) != 0)
    return cannot_listen(path.string(), std::strerror(errno));
  return fd;
}

Result<std::unique_ptr<grpc::Server>> start_backend_server(const std::string& address,
                                                           const std::vector<grpc::Service*>& services,
                                                           int* bound_port) {
  const bool private_socket = address.starts_with(kUnixAddressPrefix);
  if (!private_socket && !is_loopback_address(address))
    return invalid_argument("refusing to listen on " + address + ": only loopback addresses are allowed");
  // A run directory or token file that is not this user's own stops the backend here, before its
  // socket is made: its servers would otherwise take a planted token.
  if (Result<std::string> token = service_token(); !token) return std::move(token).error();
  if (private_socket)
    if (auto ready = prepare_private_socket(address.substr(kUnixAddressPrefix.size())); !ready)
      return std::move(ready).error();
  grpc::ServerBuilder builder;
  apply_server_defaults(builder);
  int port = 0;
  builder.AddListeningPort(grpc_target(address),
                           private_socket ? private_socket_server_credentials() : backend_server_credentials(), &port);
  for (auto* s : services) builder.RegisterService(s);
  auto server = builder.BuildAndStart();
  if (!server || port == 0) return cannot_listen(address, "address in use or not permitted");
  if (bound_port) *bound_port = port;
  return server;
}

}  // namespace ostrel
