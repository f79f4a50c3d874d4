#include "shell/bridge.h"

#include "ostrel/common/json_reader.h"

namespace ostrel::desktop::shell {
using commands::Json;

const std::string& bridge_script() {
  // A request goes out as one text: the arguments' JSON, a line break, the name. JSON.stringify
  // writes no line break, so the first one ends the arguments; one string is the cheapest value
  // for the engine to carry and for the host to read. Answers come back as JSON text, so no value
  // ever passes through the engine's own conversions. Every refusal, the script's own checks of a call
  // it never sends included, rejects with {code, message, reason}, so the page reads one shape.
  static const std::string kScript = R"JS((() => {
  'use strict';
  if (window !== window.top || window.__OSTREL_BRIDGE__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ostrel;
  if (!handler) return;
  const post = (message) => handler.postMessage(message);
  const asText = (error) => (typeof error === 'string' ? error : String((error && error.message) || error));
  const refuse = (message) => Promise.reject({ code: 'InvalidArgument', message, reason: null });
  const listeners = new Map();
  const invoke = (name, args) => {
    if (typeof name !== 'string') return refuse('invoke needs the command name as text');
    if (args === undefined) args = {};
    if (args === null || typeof args !== 'object' || Array.isArray(args))
      return refuse('invoke needs the arguments as an object');
    let text;
    try {
      text = JSON.stringify(args);
    } catch (error) {
      return refuse('the arguments are not JSON: ' + asText(error));
    }
    return post(text + '\n' + name).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
        return answer.value;
      },
      (error) => {
        throw asText(error);
      });
  };
  const listen = (event, handler) => {
    if (typeof event !== 'string' || typeof handler !== 'function')
      throw new TypeError('listen needs an event name and a function');
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (payload) => handler(payload);
    listeners.get(event).add(entry);
    return () => {
      const set = listeners.get(event);
      if (set) set.delete(entry);
    };
  };
  const deliver = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set) return;
    const payload = JSON.parse(payloadText);
    for (const entry of [...set]) {
      try {
        entry(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, '__OSTREL_BRIDGE__', { value: Object.freeze({ invoke, listen }) });
  Object.defineProperty(window, '__OSTREL_EVENTS__', { value: deliver });
  // A primary press inside a marked drag region moves the window, unless it lands on a control.
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const region = event.target.closest('[data-ostrel-drag-region]');
    if (!region) return;
    if (event.target.closest('button, input, textarea, select, a, [role="button"], [role="menu"], [data-no-drag]')) return;
    post('{}\nshell:start_dragging').catch(() => {});
  }, true);
})();
)JS";
  return kScript;
}

std::string_view event_delivery_body() {
  return "const receive = window.__OSTREL_EVENTS__; if (receive) receive(name, payload); return null;";
}

bool is_app_uri(std::string_view uri, std::string_view app_origin, std::string_view dev_server_url) {
  auto under = [&](std::string_view origin) {
    if (origin.empty()) return false;
    if (origin.ends_with('/')) origin.remove_suffix(1);
    return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
  };
  return under(app_origin) || under(dev_server_url);
}

std::string_view posted_name(std::string_view text) {
  auto cut = text.find('\n');
  return cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
}

Result<BridgeMessage> read_bridge_message(const std::optional<std::string>& text) {
  auto cut = text ? text->find('\n') : std::string::npos;
  if (cut == std::string::npos) return Error{ErrorCode::kInvalidArgument, "invoke needs the command name as text"};
  std::string_view args_json = std::string_view(*text).substr(0, cut);
  // The harness's nesting limit holds here too: a value nested deeper is refused before any
  // command could copy or write it recursively, with the reader's text. A repeated key keeps its
  // last value, as the page's own JSON.parse would.
  auto args = json::parse_limited_ordered(args_json);
  if (!args && args.error().message.starts_with("nesting")) return std::move(args).error();
  if (!args || !args->is_object()) return Error{ErrorCode::kInvalidArgument, "invoke needs the arguments as an object"};
  return BridgeMessage{std::string(text->substr(cut + 1)), std::move(*args)};
}

std::string answer_text(commands::Answer answer) {
  // The same text as for a tree: {"value":…}.
  if (const auto* t = std::get_if<commands::JsonText>(&answer)) return "{\"value\":" + t->text + "}";
  Json out = Json::object();
  // Moved, not copied: an answer can be a long list.
  if (auto* value = std::get_if<Json>(&answer)) out["value"] = std::move(*value);
  else out["error"] = *commands::answer_error(answer);
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string payload_text(const Json& payload) { return payload.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace ostrel::desktop::shell
