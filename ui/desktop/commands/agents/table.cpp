/*
 * Binds the agent command names to their handlers, which share one signature: host detection and
 * connection, the four proposal bridge commands, and the five runtime commands. A handler missing
 * from this list is not part of the returned table.
 */
#include "commands/agents/table.h"

#include "commands/agents/host_commands.h"
#include "commands/agents/proposal_bridge.h"
#include "commands/agents/runtime.h"

namespace ostrel::desktop::commands::agents {

CommandTable table() {
  return {
      {"mcp_detect_hosts", detect},
      {"mcp_connect_host", connect},
      {"mcp_pending_agent_proposals", pending},
      {"mcp_approve_agent_proposal", approve},
      {"mcp_reject_agent_proposal", reject},
      {"mcp_complete_agent_proposal", complete},
      {"rpc_agent_mcp_get_runtime", get_runtime},
      {"rpc_agent_mcp_start", start},
      {"rpc_agent_mcp_stop", stop},
      {"rpc_agent_mcp_restart", restart},
      {"rpc_agent_mcp_set_policy", set_policy},
  };
}

}  // namespace ostrel::desktop::commands::agents
