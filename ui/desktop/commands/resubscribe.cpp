#include "commands/resubscribe.h"

#include <spdlog/spdlog.h>

namespace ostrel::desktop::commands {

void remember_subscription(AppState& app, std::string_view name, const Json& args) {
  std::lock_guard lock(app.subs.opened_mu);
  app.subs.opened.insert_or_assign(std::string(name), args);
}

void resubscribe_streams(AppState& app, Dispatcher& dispatcher) {
  std::map<std::string, Json, std::less<>> opened;
  {
    std::lock_guard lock(app.subs.opened_mu);
    opened = app.subs.opened;
  }
  for (auto& [name, args] : opened) {
    CommandRequest request{name, args, Responder([name = name](Answer answer) {
                             if (auto error = answer_error(answer))
                               spdlog::warn("Subscribing again after the gateway restart failed command={} error={}",
                                            name, error->dump());
                           })};
    if (!dispatcher.dispatch(request)) spdlog::warn("No handler to subscribe again command={}", name);
  }
}

}  // namespace ostrel::desktop::commands
