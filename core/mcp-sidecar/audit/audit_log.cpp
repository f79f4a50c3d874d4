/*
 * Builds the JSON event for an answered or refused tool call and appends it to the log.
 * context_from_params first reduces the call's parameters to a tool name, a repository scope and a
 * fingerprint. tool_call_event or blocked_call_event then adds the outcome to the members from
 * base_event, and AuditLog::append writes the result, chained when there is a signer and plain
 * otherwise.
 */
#include "audit/audit_log.h"

#include <chrono>

#include "audit/canonical.h"
#include "audit/chain.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/run_dir.h"
#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::audit {

namespace {

using nlohmann::json;

// The first key that fits wins, in the order of the checks below. An id is kept as it is, a path
// as a hash and a list as its length: {"repoPaths": ["a", "b", "c"]} gives "fleet:3". A value of
// the wrong type is passed over, so a numeric repoId falls through to the next check.
std::string repo_scope(const json& arguments) {
  if (!arguments.is_object()) return "unknown";
  auto text = [&](const char* key) -> const json* {
    auto it = arguments.find(key);
    return it != arguments.end() && it->is_string() ? &*it : nullptr;
  };
  auto array_size = [&](const char* key) -> std::optional<std::size_t> {
    auto it = arguments.find(key);
    if (it != arguments.end() && it->is_array()) return it->size();
    return std::nullopt;
  };
  if (const json* id = text("repoId")) return id->get<std::string>();
  if (const json* id = text("repo_id")) return id->get<std::string>();
  // The value is a JSON string, not null, so the fingerprint exists and can be dereferenced.
  if (const json* path = text("repoPath")) return "repoPath:" + *arguments_fingerprint(*path);
  if (auto n = array_size("repoPaths")) return "fleet:" + std::to_string(*n);
  if (auto n = array_size("repositories")) return "fleet:" + std::to_string(*n);
  return "unknown";
}

// Only dots change: "a.b" becomes "a-b".
std::string id_tool(std::string tool) {
  for (char& c : tool) {
    if (c == '.') c = '-';
  }
  return tool;
}

json base_event(const AuditContext& context, std::int64_t duration_ms) {
  json event = {{"args_fingerprint", context.args_fingerprint ? json(*context.args_fingerprint) : json(nullptr)},
                {"duration_ms", duration_ms},
                {"repo_scope", context.repo_scope},
                {"risk", "none"},
                {"session_id", "external-mcp-sidecar"},
                {"sidecarReadOnly", true},
                {"tool", context.tool}};
  return event;
}

}  // namespace

std::int64_t now_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // A clock set before 1970 gives 0, not a negative time.
  return ms < 0 ? 0 : ms;
}

AuditContext context_from_params(const json& params) {
  AuditContext context;
  context.tool = "unknown";
  // Stays null when the call has no arguments, which gives the scope "unknown" and no fingerprint.
  json arguments = nullptr;
  if (params.is_object()) {
    if (auto it = params.find("name"); it != params.end() && it->is_string()) context.tool = it->get<std::string>();
    if (auto it = params.find("arguments"); it != params.end()) arguments = *it;
  }
  auto kind = tools::tool_from_name(context.tool);
  // A name without a known kind counts as no proposal.
  context.proposal = kind && tools::is_proposal(*kind);
  context.repo_scope = repo_scope(arguments);
  context.args_fingerprint = arguments_fingerprint(arguments);
  return context;
}

json tool_call_event(const AuditContext& context, bool is_error, std::int64_t duration_ms) {
  json event = base_event(context, duration_ms);
  // Proposal tools ask for a write the user must approve: the line says so instead of "read-only".
  const std::string noun = context.proposal ? "MCP write proposal " : "MCP read-only tool ";
  event["approval"] = context.proposal ? "required" : "not_required";
  event["event_type"] = "tool_call";
  // The id and the timestamp read the clock separately and can differ.
  event["id"] = "mcp-tool-" + std::to_string(now_ms()) + "-" + id_tool(context.tool);
  event["readOnly"] = !context.proposal;
  event["result"] = is_error ? "error" : "success";
  event["summary"] = noun + context.tool + (is_error ? " returned a structured error." : " completed.");
  event["timestamp"] = now_ms();
  return event;
}

json blocked_call_event(const AuditContext& context, const protocol::JsonRpcError& error, std::int64_t duration_ms) {
  json event = base_event(context, duration_ms);
  event["approval"] = "denied";
  event["event_type"] = "write_block";
  event["id"] = "mcp-block-" + std::to_string(now_ms()) + "-" + id_tool(context.tool);
  event["readOnly"] = false;
  event["result"] = "blocked";
  event["summary"] = "MCP tool " + context.tool + " was blocked: " + error.message;
  event["timestamp"] = now_ms();
  return event;
}

void AuditLog::append(json event) const {
  if (!path) return;
  std::string problem;
  // Writing the event as JSON fails on a text that is not UTF-8; that too is a line not written.
  try {
    // Without in_run_dir an empty path stands for success, so the branches below run without
    // asking for the run directory. A failure here skips both ways of writing.
    if (auto run = in_run_dir ? ostrel_run_dir() : Result<std::filesystem::path>(std::filesystem::path()); !run) {
      problem = run.error().message;
    } else if (signer) {
      // The event is handed over unsigned, because the chain members must be added before it is
      // signed.
      if (auto r = append_chained_line(*path, std::move(event), *signer); !r) problem = r.error().message;
    } else if (auto r = append_line(*path, event.dump(), 0600); !r) {
      problem = r.error().message;
    }
  } catch (const json::exception& e) { problem = e.what(); }
  // An unwritable log never changes the answer to the agent host, but it is not kept quiet.
  if (!problem.empty() && problems != nullptr)
    *problems << "ostrel-mcp-sidecar: audit line not written: " << problem << std::endl;
}

}  // namespace ostrel::mcp_sidecar::audit
