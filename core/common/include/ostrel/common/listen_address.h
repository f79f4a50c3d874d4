// The listen address of every backend program: a numeric socket address, never a host name,
// so that nothing is resolved before the loopback-only check of the server start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel {

// The only parse error text; programs wrap it in their own start-up message.
inline constexpr char kInvalidSocketAddressText[] = "invalid socket address syntax";

struct ListenAddress {
  std::string host;  // canonical numeric form, without brackets ("127.0.0.1", "::1")
  bool v6 = false;
  std::uint16_t port = 0;

  // "127.0.0.1:60051" or "[::1]:60051".
  std::string text() const;
  // True for 127.0.0.0/8 and ::1, the only addresses servers may bind.
  bool is_loopback() const;
};

// Reads "a.b.c.d:port", "[v6]:port", and the same behind "http://" with or without one trailing
// "/" (the gateway's URL form of the same variables). The port has one to five digits and is at
// most 65535. Anything else, host names included, is INVALID_ARGUMENT kInvalidSocketAddressText.
Result<ListenAddress> parse_listen_address(std::string_view text);

// A port number alone: one to five digits, at most 65535 (0 included: "any free port").
std::optional<std::uint16_t> parse_port(std::string_view digits);

}  // namespace ostrel
