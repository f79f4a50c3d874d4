// The agent runtime snapshot: whether the sidecar program is there, the policy, the one local
// session and the newest agent audit events, computed afresh from disk on every call.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/dispatcher.h"
#include "commands/agents/records.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::agents {

// At most the 100 newest lines of the log, newest first; lines that are no event are skipped but
// counted. Reads from the end of the file, so a long log costs no more than its last lines.
std::vector<AgentMcpAuditEventPayload> read_audit_events_file(const std::filesystem::path& file);

// "audit/mcp.jsonl" of the run directory (the folder created); empty on any failure.
std::vector<AgentMcpAuditEventPayload> agent_mcp_read_audit_events();

AgentMcpAuditEventPayload agent_mcp_lifecycle_audit_event(std::string_view action, std::string_view command);

// The policy argument: an object of the five booleans (absent ones true) or an array of at most
// five. The error is the reader's own text.
Result<AgentMcpPolicyPayload> read_agent_mcp_policy(const Json& value);

// The commands' handlers, listed in the folder's table.
void get_runtime(AppState& app, CommandRequest req);
void start(AppState& app, CommandRequest req);
void stop(AppState& app, CommandRequest req);
void restart(AppState& app, CommandRequest req);
void set_policy(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::agents
