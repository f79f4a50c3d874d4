/*
 * Checks that a text is a numeric IP address with a port and returns it unchanged if so.
 */
#include "listen_address.h"

#include <arpa/inet.h>

#include <charconv>

namespace ostrel::cred {

std::optional<std::string> parse_socket_address(std::string_view text) {
  // The last colon splits off the port, so "[::1]:60058" gives "[::1]" and "60058". An unbracketed
  // "::1:80" leaves the host "::1", which then fails as IPv4.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) return std::nullopt;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    std::string inner(host.substr(1, host.size() - 2));
    in6_addr v6{};
    if (inet_pton(AF_INET6, inner.c_str(), &v6) != 1) return std::nullopt;
  } else {
    std::string plain(host);
    in_addr v4{};
    if (inet_pton(AF_INET, plain.c_str(), &v4) != 1) return std::nullopt;
  }
  return std::string(text);
}

}  // namespace ostrel::cred
