#include "ostrel/common/rpc/channels.h"

#include <arpa/inet.h>

#include "ostrel/common/rpc/token.h"

namespace ostrel {
namespace {

std::string host_of(std::string_view address) {
  if (auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  if (auto slash = address.find('/'); slash != std::string_view::npos) address = address.substr(0, slash);
  if (!address.empty() && address.front() == '[') {
    auto close = address.find(']');
    return close == std::string_view::npos ? std::string() : std::string(address.substr(1, close - 1));
  }
  auto colon = address.rfind(':');
  return std::string(colon == std::string_view::npos ? address : address.substr(0, colon));
}

}  // namespace

std::string grpc_target(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.substr(0, scheme.size()) == scheme) {
      address.remove_prefix(scheme.size());
      while (!address.empty() && address.back() == '/') address.remove_suffix(1);
      break;
    }
  }
  return std::string(address);
}

bool is_loopback_address(std::string_view address) {
  std::string host = host_of(address);
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

grpc::ChannelArguments default_channel_arguments() {
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  args.SetMaxSendMessageSize(-1);
  return args;
}

std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address) {
  return make_backend_channel(address, default_channel_arguments());
}

std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address, const grpc::ChannelArguments& args) {
  std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors;
  interceptors.push_back(service_token_sender());
  return grpc::experimental::CreateCustomChannelWithInterceptors(
      grpc_target(address), grpc::InsecureChannelCredentials(), args, std::move(interceptors));
}

std::shared_ptr<grpc::Channel> make_unix_channel(const std::filesystem::path& socket) {
  return grpc::CreateCustomChannel("unix:" + socket.string(), grpc::InsecureChannelCredentials(),
                                   default_channel_arguments());
}

}  // namespace ostrel
