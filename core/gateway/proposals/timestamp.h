// The bridge's instants: RFC 3339 text in UTC with "Z", written with as few fraction digits as
// the value needs (none, 3, 6 or 9), and read leniently from what agent clients send.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::gateway::proposals {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

std::string format_instant(Instant at);

// An RFC 3339 date and time with its offset ("T", "t" or a blank between date and time; "Z", "z",
// "UTC" in any case, "+hh:mm" or "+hhmm", blanks allowed before the offset). Returns the instant
// in UTC, or the reason: "premature end of input", "input contains invalid characters",
// "trailing input", "input is out of range".
std::variant<Instant, std::string> parse_instant(std::string_view text);

}  // namespace ostrel::gateway::proposals
