// The service's listen address: an IP address (IPv6 in brackets) and a port; no host names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git_core {

inline constexpr char kDefaultGitCoreAddr[] = "127.0.0.1:60051";

// The address in canonical "ip:port" / "[ip6]:port" form, or none when it does not parse
// (then *why says what is wrong).
std::optional<std::string> parse_listen_address(std::string_view text, std::string* why);

}  // namespace ostrel::git_core
