#include "ostrel/common/listen_address.h"

#include <arpa/inet.h>

namespace ostrel {

std::string ListenAddress::text() const {
  return v6 ? "[" + host + "]:" + std::to_string(port) : host + ":" + std::to_string(port);
}

bool ListenAddress::is_loopback() const {
  if (v6) {
    in6_addr a{};
    return inet_pton(AF_INET6, host.c_str(), &a) == 1 && IN6_IS_ADDR_LOOPBACK(&a);
  }
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::optional<std::uint16_t> parse_port(std::string_view digits) {
  // At most five digits keep the value below 100000, so it cannot overflow before the range test.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

Result<ListenAddress> parse_listen_address(std::string_view text) {
  const Error invalid = invalid_argument(kInvalidSocketAddressText);
  if (constexpr std::string_view scheme = "http://"; text.starts_with(scheme)) {
    text.remove_prefix(scheme.size());
    if (text.ends_with('/')) text.remove_suffix(1);
  }
  ListenAddress addr;
  std::string host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return invalid;
    host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
    addr.v6 = true;
  } else {
    // An IPv6 address without brackets also lands here and is then refused by inet_pton as IPv4.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return invalid;
    host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  auto value = parse_port(port);
  if (!value) return invalid;
  unsigned char raw[16];
  const int family = addr.v6 ? AF_INET6 : AF_INET;
  if (inet_pton(family, host.c_str(), raw) != 1) return invalid;
  char canonical[INET6_ADDRSTRLEN];
  // Gives equal addresses one spelling: [0:0:0:0:0:0:0:1]:80 is stored with host ::1.
  inet_ntop(family, raw, canonical, sizeof canonical);
  addr.host = canonical;
  addr.port = *value;
  return addr;
}

}  // namespace ostrel
