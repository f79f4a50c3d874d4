// The standard-stream loop: reads messages one at a time (one JSON message per line, or a
// "Content-Length:" header block and its body), answers each on one line of standard output,
// flushed before the next message is read.
#pragma once

#include <optional>
#include <string>

#include "server/settings.h"

namespace ostrel::mcp_sidecar::server {

// The most a line or a body may hold; a bigger message is skipped unbuffered and refused.
inline constexpr std::size_t kMaxMessageBytes = 16u << 20;

// Runs until standard input ends (nothing) or an I/O problem stops the server (its text).
std::optional<std::string> run_stdio(const Settings& settings, int in_fd = 0, int out_fd = 1);

}  // namespace ostrel::mcp_sidecar::server
