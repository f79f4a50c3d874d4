// The service's listen address: a numeric socket address, never a host name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::cred {

inline constexpr char kDefaultCredAddr[] = "127.0.0.1:60058";

// "a.b.c.d:port" or "[v6]:port"; nullopt for anything else (host names included).
std::optional<std::string> parse_socket_address(std::string_view text);

}  // namespace ostrel::cred
