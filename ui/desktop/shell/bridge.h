// The page's side of the command bridge: the script run at document start, the reading of one
// message from it, and the routing of a request to the shell's own operations or the commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/bridge.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::shell {

// The script-message handler's name, and the page global that receives events.
inline constexpr std::string_view kMessageHandler = "ostrel";
inline constexpr std::string_view kEventReceiver = "__OSTREL_EVENTS__";
// The attribute that marks a drag region of the window.
inline constexpr std::string_view kDragRegionAttribute = "data-ostrel-drag-region";

// Defines window.__OSTREL_BRIDGE__ with invoke(name, args) and listen(event, handler).
const std::string& bridge_script();

// The body of the async function that hands one event to the page: `name` and `payload` arrive as
// text arguments (the payload as JSON text), never pasted into the script.
std::string_view event_delivery_body();

// True when `uri` belongs to the application's own page: its origin, or the development server's
// when one is configured. Nothing else may navigate the view or reach the bridge.
bool is_app_uri(std::string_view uri, std::string_view app_origin, std::string_view dev_server_url);

// One invoke as the script posts it: one text, the arguments' JSON, a line break, the name (any
// text, line breaks and NULs included).
struct BridgeMessage {
  std::string name;
  commands::Json args;
};
// The name of a posted text, or empty when it has none.
std::string_view posted_name(std::string_view text);
// Reads a posted text (none when the page posted another kind of value); the error is the text
// the page's promise rejects with.
Result<BridgeMessage> read_bridge_message(const std::optional<std::string>& text);

// The answer as the script reads it: {"value": …} or {"error": {"code", "message", "reason"}};
// invalid UTF-8 is replaced.
std::string answer_text(commands::Answer answer);

// A JSON payload as text for the page; invalid UTF-8 is replaced.
std::string payload_text(const commands::Json& payload);

}  // namespace ostrel::desktop::shell
