// Text rules the forge adapters share: Unicode lower-casing for searches, RFC 3339 times, pull
// request numbers and path-segment encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::gateway::forge {

// Full Unicode lower-casing (root locale); invalid UTF-8 is lower-cased byte-wise as ASCII.
std::string lower_unicode(std::string_view text);

// Whole seconds since the epoch, offset applied, fraction dropped; 0 (the protocol's unknown)
// when the text is not an RFC 3339 date-time or lies before the epoch.
uint64_t parse_ts(std::string_view text);

// Leading "#"s stripped, then one optional "+" and decimal digits that fit 64 bits unsigned.
std::optional<uint64_t> parse_pr_number(std::string_view text);

// Current time in whole seconds, 0 before the epoch.
uint64_t now_unix();

// True when the text holds CR, LF or NUL: such a value could smuggle a header.
bool has_header_breaking_bytes(std::string_view text);

}  // namespace ostrel::gateway::forge
