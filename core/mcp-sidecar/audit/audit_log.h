// The tool-call audit log: one JSON line per answered "tools/call", the arguments replaced by a
// fingerprint, signed and chained when the install has a key. Auditing never changes an answer; a
// line that cannot be written is reported on the sidecar's standard error.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "audit/signer.h"
#include "protocol/records.h"

namespace ostrel::mcp_sidecar::audit {

struct AuditContext {
  std::string tool;       // the "name" text, else "unknown"
  bool proposal = false;  // one of the write-proposal tools
  std::string repo_scope;
  std::optional<std::string> args_fingerprint;
};

AuditContext context_from_params(const nlohmann::json& params);

// The line of a call answered with a tool result.
nlohmann::json tool_call_event(const AuditContext& context, bool is_error, std::int64_t duration_ms);
// The line of a call refused with a JSON-RPC error.
nlohmann::json blocked_call_event(const AuditContext& context, const protocol::JsonRpcError& error,
                                  std::int64_t duration_ms);

struct AuditLog {
  std::optional<std::filesystem::path> path;  // none: auditing is off
  std::optional<AuditSigner> signer;
  // Set when the log lies in the run directory: created (0700, shared rule) before the first line.
  bool in_run_dir = false;
  // Where a line that cannot be written is reported; none: not reported.
  std::ostream* problems = nullptr;

  // With a signer, signs the event as the next link of the file's chain; appends one whole line
  // (mode 0600). A failure is reported on `problems` and leaves the answer unchanged.
  void append(nlohmann::json event) const;
};

std::int64_t now_ms();

}  // namespace ostrel::mcp_sidecar::audit
