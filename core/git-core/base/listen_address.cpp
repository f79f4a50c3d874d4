/*
 * Splits a listen address into host and port, checks each, and rebuilds the text from the parsed
 * bytes, so different spellings of one address come out the same.
 */
#include "base/listen_address.h"

#include <arpa/inet.h>

namespace ostrel::git_core {

std::optional<std::string> parse_listen_address(std::string_view text, std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::string host;
  std::string_view port;
  bool v6 = false;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return fail("invalid socket address syntax");
    host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
    v6 = true;
  } else {
    // Splitting at the last colon makes unbracketed "::1:80" the host "::1" and port "80"; the
    // host then fails the IPv4 parse.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return fail("invalid socket address syntax");
    host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  // Five digits at most keep the sum small (99999 at worst) until the range check. Port 0 passes,
  // and "00080" becomes 80.
  if (port.empty() || port.size() > 5) return fail("invalid socket address syntax");
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return fail("invalid socket address syntax");
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return fail("invalid socket address syntax");
  unsigned char buf[16];
  if (inet_pton(v6 ? AF_INET6 : AF_INET, host.c_str(), buf) != 1) return fail("invalid socket address syntax");
  char canon[INET6_ADDRSTRLEN];
  inet_ntop(v6 ? AF_INET6 : AF_INET, buf, canon, sizeof canon);
  return v6 ? "[" + std::string(canon) + "]:" + std::to_string(value) : std::string(canon) + ":" + std::to_string(value);
}

}  // namespace ostrel::git_core
