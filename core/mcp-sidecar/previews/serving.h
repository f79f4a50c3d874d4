// The write proposals, registered with the tool routing: each goes to the proposal bridge that
// `endpoint` finds at the time of the call.
#pragma once

#include <functional>
#include <optional>

#include "ostrel/common/bridge_address.h"
#include "tools/routing.h"

namespace ostrel::mcp_sidecar::previews {

void serve_proposals(tools::ToolServers& servers, std::function<std::optional<BridgeEndpoint>()> endpoint);

}  // namespace ostrel::mcp_sidecar::previews
