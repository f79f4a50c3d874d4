/*
 * Splits "host:port" or "[v6]:port" and checks both halves, with inet_pton accepting only numeric
 * hosts, and answers every failure with the same text.
 */
#include "bridge_config.h"

#include <arpa/inet.h>

namespace ostrel::gateway {

std::variant<SocketAddress, std::string> parse_socket_address(const std::string& text) {
  const std::string invalid = "invalid socket address syntax";
  SocketAddress addr;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    // The length is tested before the character after the bracket is read.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return invalid;
    addr.host = text.substr(1, close - 1);
    addr.v6 = true;
    port = text.substr(close + 2);
    in6_addr a6;
    if (inet_pton(AF_INET6, addr.host.c_str(), &a6) != 1) return invalid;
  } else {
    // An unbracketed "::1:80" splits at the last colon, and its host "::1" then fails the IPv4
    // check.
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return invalid;
    addr.host = text.substr(0, colon);
    port = text.substr(colon + 1);
    in_addr a4;
    if (inet_pton(AF_INET, addr.host.c_str(), &a4) != 1) return invalid;
  }
  // Five digits at most keep the value below 100000, so it can't overflow before the range check.
  if (port.empty() || port.size() > 5) return invalid;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return invalid;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return invalid;
  addr.port = static_cast<uint16_t>(value);
  return addr;
}

}  // namespace ostrel::gateway
