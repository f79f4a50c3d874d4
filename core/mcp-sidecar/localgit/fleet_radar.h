// The fleet radar tool: reads which repositories to look at from the call's arguments, inspects
// each one through its radar entry (one after the other, never fetching) and ranks the ones that
// need the user's attention, so an agent can say where to look first.
#pragma once

#include <nlohmann/json.hpp>

#include <variant>
#include <vector>

#include "localgit/radar_entry.h"
#include "protocol/records.h"

namespace ostrel::mcp_sidecar::localgit {

// The repositories a call names, in the order its arguments list them, and how many of them a
// call may inspect; or the invalid-params error of a bad argument.
struct FleetRequest {
  std::vector<FleetRepoInput> inputs;
  std::size_t maximum = 200;
};
std::variant<FleetRequest, protocol::JsonRpcError> read_fleet_request(const nlohmann::json& arguments);

// The payload from entries already computed (the inspection is the caller's): counts, the ranked
// attention stack and the fixed guidance.
nlohmann::json fleet_radar_summary(std::vector<nlohmann::json> entries, std::size_t requested, std::size_t maximum,
                                   std::int64_t elapsed_ms);

std::variant<nlohmann::json, protocol::JsonRpcError> fleet_radar_payload(const nlohmann::json& arguments);

// Always a tool result: {data, readOnly, source, tool}, or {error, readOnly, source, tool} with isError.
nlohmann::json render_fleet_radar_tool_result(const nlohmann::json& arguments);

}  // namespace ostrel::mcp_sidecar::localgit
