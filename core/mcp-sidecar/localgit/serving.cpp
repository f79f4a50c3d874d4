/*
 * Fills the fleet radar and local repository slots of the tool routing with this folder's render
 * functions.
 */
#include "localgit/serving.h"

#include "localgit/fleet_radar.h"
#include "localgit/read_tools.h"

namespace ostrel::mcp_sidecar::localgit {

void serve_tools(tools::ToolServers& servers) {
  servers.fleet_radar = render_fleet_radar_tool_result;
  servers.local_repository = render_local_tool_result;
}

}  // namespace ostrel::mcp_sidecar::localgit
