// Loggers named after the gateway's modules, so a log filter can address each one.
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace ostrel::gateway::startup {

inline constexpr char kLogMain[] = "ostrel_gateway";
inline constexpr char kLogClients[] = "ostrel_gateway::clients";
inline constexpr char kLogTrust[] = "ostrel_gateway::trust";
inline constexpr char kLogSystem[] = "ostrel_gateway::system_impl";
inline constexpr char kLogTelemetry[] = "ostrel_gateway::telemetry";
inline constexpr char kLogBridge[] = "ostrel_gateway::mcp_handshake";

// The logger for `target`: a sibling of the default logger (same sinks and format) that picks up
// the level the filter gives that target.
std::shared_ptr<spdlog::logger> logger(const std::string& target);

}  // namespace ostrel::gateway::startup
