// The records of the agent commands: the hosts found, and the agent runtime's policy, sessions and
// audit events (camel-case keys, as the page reads them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::agents {

// The two-word key here is written config_path with an underscore, unlike the two-word keys of the
// other records below, so renaming it changes what the page receives. The path is held as text,
// whereas McpHostCandidate holds a filesystem path.
struct McpHostInfoPayload {
  std::string id;
  std::string name;
  std::string config_path;
  bool installed = false;
  bool connected = false;
  static constexpr auto fields() {
    using R = McpHostInfoPayload;
    return std::tuple{field("id", &R::id), field("name", &R::name), field("config_path", &R::config_path),
                      field("installed", &R::installed), field("connected", &R::connected)};
  }
};

// The order of these five members matters to runtime.cpp: all_on fills them by position, and
// read_agent_mcp_policy pairs them with its key names and with array elements in the same order. A
// new flag needs a place in both. A record made by default has every flag false, but flags left
// out of a policy argument are read as true.
struct AgentMcpPolicyPayload {
  bool read_only_auto_run = false;
  bool prefer_semantic_diffs = false;
  bool write_preview_required = false;
  bool destructive_checkpoint_required = false;
  bool credential_access_blocked = false;
  static constexpr auto fields() {
    using R = AgentMcpPolicyPayload;
    // These keys match the ones read_agent_mcp_policy looks for, so a policy taken from a snapshot
    // can be sent back as an argument.
    return std::tuple{field("readOnlyAutoRun", &R::read_only_auto_run),
                      field("preferSemanticDiffs", &R::prefer_semantic_diffs),
                      field("writePreviewRequired", &R::write_preview_required),
                      field("destructiveCheckpointRequired", &R::destructive_checkpoint_required),
                      field("credentialAccessBlocked", &R::credential_access_blocked)};
  }
};

// The snapshot in runtime.cpp fills one of these per answer. It sets status, sidecar_resolved and
// error together from one lookup of the sidecar program, and error only when that lookup failed.
struct AgentMcpSessionPayload {
  std::string id;
  std::string agent_name;
  std::string repo_scope;
  std::string status;
  bool sidecar_resolved = false;
  std::optional<std::string> active_tool;     // left out when absent
  // Milliseconds since the Unix epoch, taken when the snapshot is built.
  std::optional<std::uint64_t> last_seen_at;  // left out when absent
  std::optional<std::string> error;           // left out when absent
  static constexpr auto fields() {
    using R = AgentMcpSessionPayload;
    return std::tuple{field("id", &R::id),
                      field("agentName", &R::agent_name),
                      field("repoScope", &R::repo_scope),
                      field("status", &R::status),
                      field("sidecarResolved", &R::sidecar_resolved),
                      omitted_when_absent("activeTool", &R::active_tool),
                      omitted_when_absent("lastSeenAt", &R::last_seen_at),
                      omitted_when_absent("error", &R::error)};
  }
};

// Comes either from a log line or from agent_mcp_lifecycle_audit_event. For a log line, id, tool
// and summary must be present; the other plain members have fallbacks in event_of_line.
struct AgentMcpAuditEventPayload {
  std::string id;
  std::uint64_t timestamp = 0;
  std::string tool;
  std::string repo_scope;
  std::string risk;
  std::string approval;
  std::string result;
  std::string event_type;
  // Each left out when absent.
  std::optional<std::string> session_id;
  // Zero is a present value and is written out, as is false in the flags below; only an unset
  // optional drops its key.
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::string> args_fingerprint;
  std::optional<bool> read_only;
  std::optional<bool> sidecar_read_only;
  std::optional<std::string> diff_mode;
  std::optional<std::string> checkpoint_id;
  std::string summary;
  static constexpr auto fields() {
    using R = AgentMcpAuditEventPayload;
    return std::tuple{field("id", &R::id),
                      field("timestamp", &R::timestamp),
                      field("tool", &R::tool),
                      field("repoScope", &R::repo_scope),
                      field("risk", &R::risk),
                      field("approval", &R::approval),
                      field("result", &R::result),
                      field("eventType", &R::event_type),
                      omitted_when_absent("sessionId", &R::session_id),
                      omitted_when_absent("durationMs", &R::duration_ms),
                      omitted_when_absent("argsFingerprint", &R::args_fingerprint),
                      omitted_when_absent("readOnly", &R::read_only),
                      omitted_when_absent("sidecarReadOnly", &R::sidecar_read_only),
                      omitted_when_absent("diffMode", &R::diff_mode),
                      omitted_when_absent("checkpointId", &R::checkpoint_id),
                      field("summary", &R::summary)};
  }
};

}  // namespace ostrel::desktop::commands::agents
