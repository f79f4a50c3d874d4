/*
 * Answers one tools/call by checking the request, finding the tool's kind and handing the call to
 * the server registered for its group. handle_tools_call drives this: the name check comes first,
 * then the length check for read tools, then proposals, desktop context, radar and local
 * repository in that order. A call that no server takes ends in a refusal with code 10001, 10002
 * or 10003. Nothing is kept between calls.
 */
#include "tools/routing.h"

#include <filesystem>
#include <optional>
#include <vector>
#include <system_error>

#include "ostrel/base/utf8.h"

namespace ostrel::mcp_sidecar::tools {

namespace {

using nlohmann::json;
using protocol::JsonRpcError;

constexpr const char* kLearnMore = "https://ostrel.app/features/mcp-agent-git/";

// Kinds 0 and 1 are the safety rows of kTools and 18 to 20 the quarn rows, so moving a row there
// means changing these numbers. Kind 2, fleet.radar, is left out and can be served without a
// gateway.
bool is_desktop_context(int number) { return number == 0 || number == 1 || (number >= 18 && number <= 20); }

// Carries a JSON-RPC error inside a tool result instead of failing the request itself.
json refusal(const JsonRpcError& error, std::string_view tool, bool with_tier) {
  json payload = {{"error", protocol::error_value(error)}, {"readOnly", true}, {"tool", tool}};
  if (with_tier) payload["tier"] = "ostrel";
  return protocol::text_tool_result(payload, true);
}

// refusal cannot build this one: it fixes readOnly to true and the tier to ostrel, while a
// proposal needs false and the handshake tier.
json not_connected_result(std::string_view tool) {
  json data = {
      {"agentRecommendation",
       "Tell the user: 'Open Ostrel and connect this agent from Operations > Agent Control (Quick Connect sets the handshake address), "
       "then I can propose this change for your approval.' Retry only after the user confirms Ostrel is running and connected."},
      {"gatewayConfigured", false},
      {"learnMore", kLearnMore},
      {"reason",
       "This tool proposes a write that Ostrel must preview and the user must approve in the desktop UI. The sidecar could not reach the "
       "Ostrel handshake endpoint: either the Ostrel app is not running, OSTREL_MCP_HANDSHAKE_ADDR is not set for this MCP server, or the "
       "request timed out before the user decided."},
      {"tier", "ostrel-write-handshake"},
      {"tool", tool}};
  json payload = {{"error",
                   {{"code", 10003},
                    {"data", std::move(data)},
                    {"message", "Ostrel desktop is not connected for the write handshake"}}},
                  {"readOnly", false},
                  {"tier", "ostrel-write-handshake"},
                  {"tool", tool}};
  return protocol::text_tool_result(payload, true);
}

// The longest text a read tool takes in any argument: every one names a path, a revision or an
// id, none of which is longer than a path may be.
constexpr std::size_t kMaxArgumentBytes = 4096;

// The first argument text (at any depth) over the limit, named by its top-level key. An answer
// that echoed a 10 MB path back would be more than many agent hosts read on one line.
std::optional<JsonRpcError> over_long_argument(const json& arguments) {
  if (!arguments.is_object()) return std::nullopt;
  // Keys come in sorted order, so of two over-long arguments the alphabetically first is named,
  // whatever order the host sent.
  for (const auto& [key, value] : arguments.items()) {
    // A stack of pointers into arguments takes the place of recursion, so deep nesting uses heap
    // and not call stack.
    std::vector<const json*> pending{&value};
    while (!pending.empty()) {
      const json* v = pending.back();
      pending.pop_back();
      // Counts bytes, not characters: 4096 pass and 4097 are refused.
      if (v->is_string() && v->get_ref<const std::string&>().size() > kMaxArgumentBytes) {
        // The cut at 64 bytes can fall inside a multi-byte character, so the name goes through
        // lossy_utf8 before it joins the message.
        std::string name = key.size() > 64 ? key.substr(0, 64) + "..." : key;
        return protocol::invalid_params_error("argument `" + lossy_utf8(name) + "` is longer than " +
                                              std::to_string(kMaxArgumentBytes) + " bytes");
      }
      if (v->is_structured())
        for (const auto& child : *v) pending.push_back(&child);
    }
  }
  return std::nullopt;
}

}  // namespace

JsonRpcError gateway_not_configured_error(std::string_view tool) {
  return {
      10001, "Gateway is not configured",
      json{
          {"freeShellAlternative",
           "Use repo.status, repo.refs, repo.history, repo.reflog, commit.details, worktree.changes, submodule.status, diff.text or "
           "diff.semantic (with supported=false fallback) for read-only inspection without Ostrel."},
          {"gatewayConfigured", false},
          {"learnMore", kLearnMore},
          {"reason",
           "This tool produces Ostrel-powered context (restore points, safety timeline, predictive preflight or multi-repo radar) "
           "and requires a running Ostrel app with the MCP gateway configured."},
          {"tier", "ostrel"},
          {"tool", tool},
          {"upgradeHint",
           "Ask the user to install or launch Ostrel, then ensure OSTREL_GATEWAY_ADDR is set in the MCP host config. The in-app "
           "Agents / MCP settings panel provides a copy-ready config block."}}};
}

// Given when a gateway is configured but no server took the call, for example repo.status without
// a usable repository path.
JsonRpcError gateway_unavailable_error(std::string_view tool) {
  return {10002, "Gateway transport is not wired yet",
          json{{"gatewayConfigured", true},
               {"reason", "The first sidecar milestone only exposes MCP discovery and structured failures."},
               {"tool", tool}}};
}

std::optional<std::string> repo_path_from_arguments(const json& arguments) {
  if (!arguments.is_object()) return std::nullopt;
  // A key that holds something other than a string is passed over, and the next one is tried.
  for (const char* key : {"repoPath", "repositoryPath", "root"}) {
    if (auto it = arguments.find(key); it != arguments.end() && it->is_string()) return it->get<std::string>();
  }
  // Tried last because some tools use path for a place inside the repository. With an error code,
  // is_directory returns false instead of throwing; a relative path is tested against the
  // process's working directory.
  if (auto it = arguments.find("path"); it != arguments.end() && it->is_string()) {
    std::error_code ec;
    if (std::filesystem::is_directory(it->get<std::string>(), ec)) return it->get<std::string>();
  }
  return std::nullopt;
}

ToolCallOutcome handle_tools_call(const ToolServers& servers, bool gateway_configured, const json& params) {
  if (!params.is_object()) return protocol::invalid_params_error("tools/call expects an object");
  auto name_it = params.find("name");
  if (name_it == params.end() || !name_it->is_string()) return protocol::invalid_params_error("missing tool name");
  const std::string& name = name_it->get_ref<const std::string&>();
  auto kind = tool_from_name(name);
  if (!kind) {
    json allowed = json::array();
    for (auto tool : read_tool_names_in_list_order()) allowed.push_back(tool);
    return JsonRpcError{-32602, "Tool is not on the read-only whitelist",
                        json{{"allowedTools", std::move(allowed)}, {"tool", name}}};
  }
  // Stays null when the request has no arguments; the helpers below take null as nothing given.
  json arguments = nullptr;
  if (auto it = params.find("arguments"); it != params.end()) arguments = *it;
  const int number = number_of(*kind);
  // Proposals skip the limit because patchContent holds a whole patch.
  if (!is_proposal(*kind))
    if (auto refused = over_long_argument(arguments)) return *refused;

  if (is_proposal(*kind)) {
    // An unset server and a server that returns nothing end alike, in the 10003 result.
    if (servers.proposal)
      if (auto result = servers.proposal(*kind, arguments)) return *result;
    return not_connected_result(name);
  }
  // Must come before the repository lookup, or a call with a repoPath would reach local_repository
  // even without a gateway.
  if (is_desktop_context(number) && !gateway_configured) return refusal(gateway_not_configured_error(name), name, true);
  // An unserved radar call goes straight to the refusal below; it never falls back to
  // local_repository.
  if (name == "fleet.radar") {
    if (servers.fleet_radar) return servers.fleet_radar(arguments);
  } else if (auto repo = repo_path_from_arguments(arguments); repo && servers.local_repository) {
    return servers.local_repository(*kind, arguments, *repo);
  }
  return refusal(gateway_configured ? gateway_unavailable_error(name) : gateway_not_configured_error(name), name,
                 false);
}

}  // namespace ostrel::mcp_sidecar::tools
