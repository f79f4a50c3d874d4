// Routes each command request of the page to its handler by exact name, as a task of its own.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/bridge.h"
#include "commands/state.h"

namespace ostrel::desktop::commands {

using Handler = std::function<void(AppState&, CommandRequest)>;

// One command the page may call, and its handler.
struct Command {
  std::string_view name;
  Handler handler;
};
// A command folder's table (each folder's table.h); handlers.h gathers them.
using CommandTable = std::vector<Command>;

// Whether the page may call the name: every command of every folder's table.
bool is_command_name(std::string_view name);

// "Command {} not found", the name exactly as sent.
std::string not_found_text(std::string_view name);
// The answer to a name no handler serves: Unimplemented, as a service answers a method it lacks.
Failure unknown_command(std::string_view name);

class Dispatcher {
 public:
  explicit Dispatcher(AppState& app) : app_(app) {}

  // Installs the handler of a command of the tables (a test may replace one); false for any
  // other name.
  bool add(std::string_view name, Handler handler);

  // Starts the handler of the request's name on a task of its own and returns true; the handler
  // answers. False when no handler serves the name: the request is left to the caller, which
  // answers it with unknown_command.
  bool dispatch(CommandRequest& request);

 private:
  AppState& app_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace ostrel::desktop::commands
