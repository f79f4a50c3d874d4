// Routes each command request of the page to its handler by exact name, as a task of its own.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "commands/bridge.h"
#include "commands/state.h"

namespace ostrel::desktop::commands {

// The names the page may call. A name whose handler has not joined yet answers as not found.
extern const std::array<std::string_view, 164> kCommandNames;
bool is_command_name(std::string_view name);

// "Command {} not found", the name exactly as sent.
std::string not_found_text(std::string_view name);

using Handler = std::function<void(AppState&, CommandRequest)>;

class Dispatcher {
 public:
  explicit Dispatcher(AppState& app) : app_(app) {}

  // Installs the handler of a command of the table; false for any other name.
  bool add(std::string_view name, Handler handler);

  // Starts the handler of the request's name on a task of its own and returns true; the handler
  // answers. False when no handler serves the name: the request is left to the caller, which
  // answers it with not_found_text.
  bool dispatch(CommandRequest& request);

 private:
  AppState& app_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace ostrel::desktop::commands
