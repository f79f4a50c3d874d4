// The sidecar's only write path: an agent's merge, rebase, discard, reset, patch or plan becomes a
// proposal on the gateway's bridge, and the call waits for the person's decision in the app and
// the app's outcome, then tells the agent what truly happened.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/bridge_address.h"
#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::previews {

struct PreviewTiming {
  std::chrono::milliseconds pause{1000};
  // The whole wait, kept under the agent SDKs' usual 60 s request time-out.
  std::chrono::milliseconds total{50000};
  std::chrono::milliseconds request_timeout{5000};
};

// The proposal body of one preview tool; keys sorted.
nlohmann::json preview_body(tools::ToolKind kind, const nlohmann::json& arguments, const std::string& preview_id,
                            const std::string& requested_at);

// Posts the proposal to the bridge at `endpoint` with the service token, then polls its status,
// on a new connection each time; on TCP each connection is refused unless it reaches a listener of
// this user. Nothing when the bridge cannot be reached or refuses the proposal: the caller answers
// 10003. Polls that cannot be made count as unanswered.
std::optional<nlohmann::json> dispatch_operation_preview(tools::ToolKind kind, const BridgeEndpoint& endpoint,
                                                         const nlohmann::json& arguments, const std::string& token,
                                                         const PreviewTiming& timing = {});

nlohmann::json operation_preview_success_result(std::string_view tool, const std::string& preview_id,
                                                const nlohmann::json& answer);
// "failed", "expired", "rejected": the final outcomes other than success.
nlohmann::json operation_preview_terminal_error_result(std::string_view tool, std::string_view segment,
                                                       const std::string& preview_id, const std::string& status,
                                                       const nlohmann::json& answer);
// "pending" or "approved" when the wait ran out: the proposal is still alive and must not be
// proposed again.
nlohmann::json operation_preview_still_open_result(std::string_view tool, std::string_view segment,
                                                   const std::string& preview_id, const std::string& status,
                                                   const nlohmann::json& answer);

std::string new_preview_id();    // random UUID v4, lower case
std::string requested_at_now();  // YYYY-MM-DDTHH:MM:SS.mmmZ

}  // namespace ostrel::mcp_sidecar::previews
