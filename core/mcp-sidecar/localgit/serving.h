// The tools this folder answers, registered with the tool routing: the fleet radar and the read
// tools on one local repository.
#pragma once

#include "tools/routing.h"

namespace ostrel::mcp_sidecar::localgit {

void serve_tools(tools::ToolServers& servers);

}  // namespace ostrel::mcp_sidecar::localgit
