// The shell's own operations, which the page names "shell:<operation>": window controls, the
// folder dialog, the URL opener, the updater and the application's name and version. Every other
// shell name is refused; these never reach the command dispatcher.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/bridge.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::shell {

inline constexpr std::string_view kShellPrefix = "shell:";

// What the window does for the operations; implemented by the GTK window, called on its thread.
class ShellControls {
 public:
  virtual ~ShellControls() = default;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void close() = 0;
  // From the last button press on the page; an error when there was none.
  virtual Result<> start_dragging() = 0;
  // Answers the chosen folder, or none when the dialog was cancelled.
  virtual void pick_folder(std::string title, std::function<void(std::optional<std::string>)> done) = 0;
};

struct ShellServices {
  std::string app_name;
  std::string app_version;
  // Runs blocking work (the opener) off the window's thread.
  std::function<void(std::function<void()>)> run_in_background;
  // The opener program (the desktop's handler).
  std::string opener = "xdg-open";
  // The updater's operations ("check", "download_and_install"); they block on the network and are
  // run through run_in_background. None: the updater is not available.
  std::function<commands::Answer(std::string_view operation, const commands::Json& args)> updater;
};

// Runs one "shell:" request and answers it through the responder.
void run_shell_operation(std::string_view name, const commands::Json& args, ShellControls& controls,
                         const ShellServices& services, commands::Responder responder);

// The updater's operations, one entry for all of them: "updater_check" and
// "updater_download_and_install" reach the updater; the separate download and install are refused.
void run_updater_operation(std::string_view operation, const commands::Json& args, const ShellServices& services,
                           commands::Responder responder);

// The opener accepts http, https and mailto only: anything else could run a file of an untrusted
// repository. Runs the desktop's handler and waits for it.
Result<> open_url(std::string_view url, const std::string& opener);

}  // namespace ostrel::desktop::shell
