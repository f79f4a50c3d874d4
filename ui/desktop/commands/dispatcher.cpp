/*
 * Checks and routes command names: add accepts only names from the command tables, and dispatch
 * starts a task for a request whose handler is installed.
 */
#include "commands/dispatcher.h"

#include <set>
#include <utility>

#include "commands/handlers.h"

namespace ostrel::desktop::commands {

bool is_command_name(std::string_view name) {
  // Names are 9 to 37 bytes long: anything else needs no lookup.
  if (name.size() < 9 || name.size() > 37) return false;
  // Built once, on the first call. The set holds views, so the names must outlive it, as the
  // tables' string literals do.
  static const std::set<std::string_view, std::less<>> names = [] {
    std::set<std::string_view, std::less<>> out;
    for (const Command& c : command_table()) out.insert(c.name);
    return out;
  }();
  return names.contains(name);
}

std::string not_found_text(std::string_view name) {
  std::string out = "Command ";
  out += name;
  out += " not found";
  return out;
}

Failure unknown_command(std::string_view name) { return failure_of(ErrorCode::kUnimplemented, not_found_text(name)); }

bool Dispatcher::add(std::string_view name, Handler handler) {
  if (!is_command_name(name)) return false;
  handlers_.insert_or_assign(std::string(name), std::move(handler));
  return true;
}

bool Dispatcher::dispatch(CommandRequest& request) {
  // The same bounds as in is_command_name; a longer command name needs both changed.
  if (request.name.size() < 9 || request.name.size() > 37) return false;
  auto it = handlers_.find(std::string_view(request.name));
  if (it == handlers_.end()) return false;
  // The request is moved only once a handler is found, so after false the caller can still answer
  // it. app is held by reference and must outlive the task.
  app_.tasks->spawn([&app = app_, handler = it->second, req = std::move(request)](std::stop_token) mutable {
    handler(app, std::move(req));
  });
  return true;
}

}  // namespace ostrel::desktop::commands
