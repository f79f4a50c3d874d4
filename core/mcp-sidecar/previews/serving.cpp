#include "previews/serving.h"

#include <utility>

#include "ostrel/common/rpc/token.h"
#include "previews/operation_previews.h"

namespace ostrel::mcp_sidecar::previews {

void serve_proposals(tools::ToolServers& servers, std::function<std::optional<BridgeEndpoint>()> endpoint) {
  servers.proposal = [endpoint = std::move(endpoint)](
                         tools::ToolKind kind, const nlohmann::json& arguments) -> std::optional<nlohmann::json> {
    auto bridge = endpoint();
    if (!bridge) return std::nullopt;
    // The bridge is the gateway's: it takes the same service token as every call between our programs.
    auto token = service_token();
    if (!token) return std::nullopt;
    return dispatch_operation_preview(kind, *bridge, arguments, *token);
  };
}

}  // namespace ostrel::mcp_sidecar::previews
