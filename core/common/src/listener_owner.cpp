#include "ostrel/common/listener_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

constexpr char kListenState[] = "0A";

// The kernel's hex form of an address in /proc/net/tcp{,6}: the 32-bit words as stored in memory.
std::string kernel_hex(const unsigned char* raw, int words) {
  std::string out;
  char buf[9];
  for (int word = 0; word < words; ++word) {
    std::uint32_t v;
    std::memcpy(&v, raw + word * 4, 4);
    std::snprintf(buf, sizeof buf, "%08X", v);
    out += buf;
  }
  return out;
}

// The local addresses (without the port) whose listeners receive a connection to `a`.
struct Candidates {
  std::vector<std::string> v4, v6;
};

Candidates candidates(const ListenAddress& a) {
  Candidates c;
  const unsigned char any[16] = {};
  c.v6.push_back(kernel_hex(any, 4));  // "::" takes both families unless it is IPv6-only
  if (a.v6) {
    unsigned char raw[16];
    if (::inet_pton(AF_INET6, a.host.c_str(), raw) == 1) c.v6.push_back(kernel_hex(raw, 4));
    return c;
  }
  unsigned char raw[4];
  if (::inet_pton(AF_INET, a.host.c_str(), raw) != 1) return c;
  c.v4.push_back(kernel_hex(raw, 1));
  c.v4.push_back(kernel_hex(any, 1));
  unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, raw[0], raw[1], raw[2], raw[3]};
  c.v6.push_back(kernel_hex(mapped, 4));
  return c;
}

void scan(const std::filesystem::path& table_path, const std::vector<std::string>& hosts, std::uint16_t port,
          std::vector<uid_t>& owners) {
  if (hosts.empty()) return;
  // A missing table is a family the kernel does not serve (IPv6 switched off): nobody listens there.
  std::error_code error;
  if (std::filesystem::status(table_path, error).type() == std::filesystem::file_type::not_found) return;
  std::string table;
  if (read_whole_file(table_path, table) != 0) {
    owners.push_back(static_cast<uid_t>(-1));
    return;
  }
  char port_hex[6];
  std::snprintf(port_hex, sizeof port_hex, "%04X", port);
  for_each_line(table, [&](std::size_t offset, std::string_view line) {
    if (offset == 0) return false;  // the header
    std::istringstream fields{std::string(line)};
    std::string slot, local, remote, state, queues, timer, retransmits;
    uid_t uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) return false;
    if (state != kListenState) return false;
    const auto colon = local.find(':');
    if (colon == std::string::npos || local.substr(colon + 1) != port_hex) return false;
    for (const auto& host : hosts)
      if (local.compare(0, colon, host) == 0 && host.size() == colon) owners.push_back(uid);
    return false;
  });
}

constexpr int kTcpListen = 10;  // the kernel's TCP_LISTEN state

// The owners of the listeners of one family on `port` whose local address is one of `hosts`, from
// the kernel's socket diagnostics: it visits the listening sockets alone, where reading
// /proc/net/tcp walks every bucket of the connection table (milliseconds on a large machine,
// paid on every new connection). None when the kernel does not answer so; the tables are read
// then.
std::optional<std::vector<uid_t>> diag_owners(int family, const std::vector<std::string>& hosts, std::uint16_t port) {
  std::vector<uid_t> owners;
  if (hosts.empty()) return owners;
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (fd.fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = static_cast<std::uint8_t>(family);
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = 1u << kTcpListen;
  ask.request.id.idiag_sport = htons(port);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof ask))
    return std::nullopt;
  // The kernel fills a dump message up to 32 KiB; one cut short would drop listeners unseen, so a
  // longer one (MSG_TRUNC gives its real length) leaves the answer to the tables. The buffer is on
  // the heap: the check runs on whatever thread connects, whose stack may be small.
  std::vector<char> space(32768);
  char* const buf = space.data();
  for (;;) {
    ssize_t n = ::recv(fd.fd, buf, space.size(), MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || static_cast<std::size_t>(n) > space.size()) return std::nullopt;
    auto left = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) return owners;
      // An error (a family the kernel does not serve among them) leaves it to the tables.
      if (h->nlmsg_type == NLMSG_ERROR) return std::nullopt;
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (m->idiag_state != kTcpListen || ntohs(m->id.idiag_sport) != port) continue;
      const std::string local =
          kernel_hex(reinterpret_cast<const unsigned char*>(m->id.idiag_src), family == AF_INET ? 1 : 4);
      for (const auto& host : hosts)
        if (local == host) owners.push_back(m->idiag_uid);
    }
  }
}

}  // namespace

std::vector<uid_t> listener_owners(const ListenAddress& address) {
  const Candidates c = candidates(address);
  auto v4 = diag_owners(AF_INET, c.v4, address.port);
  auto v6 = v4 ? diag_owners(AF_INET6, c.v6, address.port) : std::nullopt;
  if (!v4 || !v6) return listener_owners(address, SocketTables{});
  v4->insert(v4->end(), v6->begin(), v6->end());
  return std::move(*v4);
}

std::vector<uid_t> listener_owners(const ListenAddress& address, const SocketTables& tables) {
  const Candidates c = candidates(address);
  std::vector<uid_t> owners;
  scan(tables.v4, c.v4, address.port, owners);
  scan(tables.v6, c.v6, address.port, owners);
  return owners;
}

ListenerOwnership listener_ownership(const ListenAddress& address) {
  const auto owners = listener_owners(address);
  if (owners.empty()) return ListenerOwnership::kNone;
  for (uid_t uid : owners)
    if (uid != ::geteuid()) return ListenerOwnership::kOther;
  return ListenerOwnership::kOurs;
}

Result<> check_listener_owner(const ListenAddress& address) {
  switch (listener_ownership(address)) {
    case ListenerOwnership::kOurs: return success();
    case ListenerOwnership::kOther:
      return Error{ErrorCode::kPermissionDenied, address.text() + " is held by another user"};
    case ListenerOwnership::kNone: break;
  }
  return Error{ErrorCode::kUnavailable, "nothing listens on " + address.text()};
}

}  // namespace ostrel
