#include "ostrel/common/rpc/channels.h"

#include <arpa/inet.h>
#include <grpc/support/sync.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "ostrel/common/listen_address.h"
#include "ostrel/common/listener_owner.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/proto/wire.h"

// gRPC calls a channel's socket mutator on every new client socket, after the socket is made and
// before connect(): the last moment it gives us before the first byte of a connection. Release
// 1.51 exports the mutator's functions but installs no header for its layout, so it is declared
// here as that release defines it.
struct grpc_socket_mutator_vtable {
  bool (*mutate_fd)(int fd, grpc_socket_mutator* mutator);
  int (*compare)(grpc_socket_mutator* a, grpc_socket_mutator* b);
  void (*destroy)(grpc_socket_mutator* mutator);
  bool (*mutate_fd_2)(const void* info, grpc_socket_mutator* mutator);
};
struct grpc_socket_mutator {
  const grpc_socket_mutator_vtable* vtable;
  gpr_refcount refcount;
};
void grpc_socket_mutator_init(grpc_socket_mutator* mutator, const grpc_socket_mutator_vtable* vtable);

namespace ostrel {
namespace {

// Refuses a connection unless the listeners that can receive it are this user's alone: the token
// is sent on every call. Reported once per change of the refusal, not per reconnect attempt.
struct OwnerCheck {
  std::vector<ListenAddress> addresses;
  std::string target;
  std::mutex mu;
  std::optional<std::string> last_refusal;

  bool allows() {
    std::optional<std::string> refusal;
    bool ours = false;
    for (const auto& address : addresses) {
      switch (listener_ownership(address)) {
        case ListenerOwnership::kOurs: ours = true; break;
        case ListenerOwnership::kOther: refusal = address.text() + " is held by another user"; break;
        case ListenerOwnership::kNone: break;
      }
      if (refusal) break;
    }
    // No address to check (an abstract socket, a name we cannot resolve): never connected to.
    if (addresses.empty()) refusal = "whoever listens on " + target + " cannot be told apart from another user";
    const bool held = refusal.has_value();
    if (!refusal && !ours) refusal = "nothing listens on " + target;
    std::lock_guard lock(mu);
    if (held && refusal != last_refusal) spdlog::warn("not connecting to {}: {}", target, *refusal);
    last_refusal = refusal;
    return !refusal;
  }
};

// What gRPC holds: its mutator first (a standard-layout struct, so the pointer converts back).
struct OwnerCheckingMutator {
  grpc_socket_mutator base;
  OwnerCheck* check;

  static OwnerCheckingMutator* of(grpc_socket_mutator* m) { return reinterpret_cast<OwnerCheckingMutator*>(m); }
  static bool mutate(int, grpc_socket_mutator* m) { return of(m)->check->allows(); }
  static int compare(grpc_socket_mutator* a, grpc_socket_mutator* b) { return a < b ? -1 : (a > b ? 1 : 0); }
  static void destroy(grpc_socket_mutator* m) {
    delete of(m)->check;
    delete of(m);
  }
};
static_assert(std::is_standard_layout_v<OwnerCheckingMutator>);

constexpr grpc_socket_mutator_vtable kOwnerCheckingVtable = {
    &OwnerCheckingMutator::mutate, &OwnerCheckingMutator::compare, &OwnerCheckingMutator::destroy, nullptr};

// The addresses a TCP target can connect to: its numeric address, or both loopback addresses for
// "localhost"; nothing for a Unix socket (its private folder keeps other users out). An abstract
// socket has no folder: any user may bind its name first, so it is a target we cannot check.
std::optional<std::vector<ListenAddress>> tcp_addresses(const std::string& target) {
  if (target.starts_with("unix:")) return std::nullopt;
  if (auto numeric = parse_listen_address(target)) return std::vector<ListenAddress>{*numeric};
  std::vector<ListenAddress> out;
  if (target.starts_with("localhost:")) {
    for (const char* host : {"127.0.0.1:", "[::1]:"}) {
      if (auto a = parse_listen_address(host + target.substr(10))) out.push_back(*a);
    }
  }
  return out;  // empty: a target we cannot check is never connected to
}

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
  args.SetMaxReceiveMessageSize(wire::kTransportReceiveLimit);
  args.SetMaxSendMessageSize(-1);
  return args;
}

std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address) {
  return make_backend_channel(address, default_channel_arguments());
}

std::shared_ptr<grpc::Channel> make_backend_channel(std::string_view address, const grpc::ChannelArguments& args) {
  std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors;
  interceptors.push_back(service_token_sender());
  const std::string target = grpc_target(address);
  grpc::ChannelArguments checked = args;
  if (auto addresses = tcp_addresses(target)) {
    auto* mutator = new OwnerCheckingMutator{{}, new OwnerCheck{std::move(*addresses), target, {}, {}}};
    grpc_socket_mutator_init(&mutator->base, &kOwnerCheckingVtable);
    checked.SetSocketMutator(&mutator->base);  // the arguments own it from here
  }
  return grpc::experimental::CreateCustomChannelWithInterceptors(target, grpc::InsecureChannelCredentials(), checked,
                                                                 std::move(interceptors));
}

std::shared_ptr<grpc::Channel> make_unix_channel(const std::filesystem::path& socket) {
  return grpc::CreateCustomChannel("unix:" + socket.string(), grpc::InsecureChannelCredentials(),
                                   default_channel_arguments());
}

}  // namespace ostrel
