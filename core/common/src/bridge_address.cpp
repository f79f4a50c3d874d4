#include "ostrel/common/bridge_address.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"

namespace ostrel {
namespace {

constexpr char kListenState[] = "0A";

// The kernel's hex form of an address in /proc/net/tcp{,6}: the 32-bit words as stored in memory.
std::string kernel_hex(const ListenAddress& a) {
  unsigned char raw[16] = {};
  const int family = a.v6 ? AF_INET6 : AF_INET;
  if (::inet_pton(family, a.host.c_str(), raw) != 1) return {};
  std::string out;
  char buf[9];
  for (int word = 0; word < (a.v6 ? 4 : 1); ++word) {
    std::uint32_t v;
    std::memcpy(&v, raw + word * 4, 4);
    std::snprintf(buf, sizeof buf, "%08X", v);
    out += buf;
  }
  char port[6];
  std::snprintf(port, sizeof port, "%04X", a.port);
  return out + ":" + port;
}

}  // namespace

std::filesystem::path bridge_address_file() {
  auto run = run_dir_path();
  return run ? *run / "proposal-bridge.addr" : std::filesystem::path();
}

void record_bridge_address(const ListenAddress& bound) {
  const std::filesystem::path file = bridge_address_file();
  if (file.empty())
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "home directory not found");
  write_file_atomic(file, bound.text() + "\n", 0600);
}

std::optional<uid_t> loopback_listener_owner(const ListenAddress& address) {
  const std::string wanted = kernel_hex(address);
  if (wanted.empty()) return std::nullopt;
  auto table = read_file(address.v6 ? "/proc/net/tcp6" : "/proc/net/tcp");
  if (!table) return std::nullopt;
  std::optional<uid_t> owner;
  for_each_line(*table, [&](std::size_t offset, std::string_view line) {
    if (offset == 0) return false;  // the header
    std::istringstream fields{std::string(line)};
    std::string slot, local, remote, state, queues, timer, retransmits;
    uid_t uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) return false;
    if (state == kListenState && local == wanted) owner = uid;
    return owner.has_value();
  });
  return owner;
}

Result<ListenAddress> recorded_bridge_address() {
  const Error not_running{ErrorCode::kUnavailable, "the proposal bridge is not running"};
  std::optional<std::string> text;
  try {
    text = read_file(bridge_address_file());
  } catch (const std::exception&) { return not_running; }
  if (!text) return not_running;
  auto parsed = parse_listen_address(trim_ascii_white_space(*text));
  if (!parsed || !parsed->is_loopback()) return not_running;
  auto owner = loopback_listener_owner(*parsed);
  if (!owner) return not_running;
  if (*owner != ::geteuid())
    return Error{ErrorCode::kPermissionDenied, "the proposal bridge address is held by another user"};
  return parsed;
}

}  // namespace ostrel
