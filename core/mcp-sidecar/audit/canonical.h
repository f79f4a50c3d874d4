// The canonical bytes that audit signatures cover, and the fingerprints that stand in for tool
// arguments and repository paths in the log. Objects are sorted maps, so the compact text of a
// value is already canonical: every object's members in ascending byte order of their keys.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::mcp_sidecar::audit {

std::string canonical_bytes(const nlohmann::json& value);

std::uint64_t fnv1a64(std::string_view bytes);

// "fnv1a64:" and 16 lowercase hex digits of the canonical bytes; none for null.
std::optional<std::string> arguments_fingerprint(const nlohmann::json& value);

}  // namespace ostrel::mcp_sidecar::audit
