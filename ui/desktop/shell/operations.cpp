/*
 * Carries out the page's shell requests and answers each through its responder.
 * run_shell_operation strips the prefix and picks the operation by name: window controls and
 * application info are answered at once, the folder dialog answers from its callback, and the URL
 * opener and updater answer from background work. Names that match nothing are refused.
 */
#include "shell/operations.h"

#include <algorithm>
#include <cctype>

#include "ostrel/common/process.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::shell {
using commands::Json;

namespace {

std::string lower_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  return ascii_lower(url.substr(0, colon));
}

// Null stands for both a missing key and a value that is not text. The pointer refers into args,
// so it must not outlive them.
const Json* string_arg(const Json& args, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return nullptr;
  return &*it;
}

}  // namespace

Result<> open_url(std::string_view url, const std::string& opener) {
  auto scheme = lower_scheme(url);
  // Passing this check also means the address starts with a letter, so the opener cannot take it
  // for a command-line option.
  if (scheme != "http" && scheme != "https" && scheme != "mailto")
    return Error{ErrorCode::kPermissionDenied,
                 "Opening " + bounded_quote(url) + " is not allowed: only http, https and mailto addresses open"};
  ProcessRun run;
  run.argv = {opener, std::string(url)};
  // Blocks until the opener exits, which is why run_shell_operation calls this from background
  // work.
  auto result = run_process(run);
  if (!result.started) return Error{ErrorCode::kUnavailable, "The URL opener could not be started"};
  if (result.exit_code != 0) return Error{ErrorCode::kUnavailable, "The URL opener failed: " + result.out + result.err};
  return success();
}

void run_updater_operation(std::string_view operation, const Json& args, const ShellServices& services,
                           commands::Responder responder) {
  // Comes before the name is looked at, so without an updater even the refused operations are
  // answered as unavailable.
  if (!services.updater)
    return responder.fail(commands::failure_of(ErrorCode::kUnavailable, "Updater is not available"));
  // The updater knows the operations without their prefix: "updater_check" becomes "check".
  // "updater_download" and "updater_install" get this far and are refused here.
  std::string name;
  if (operation == "updater_check") name = "check";
  else if (operation == "updater_download_and_install") name = "download_and_install";
  else
    return responder.fail(commands::failure_of(ErrorCode::kPermissionDenied,
                                               "Shell operation shell:" + std::string(operation) + " is not allowed"));
  // The closure holds its own copies of the updater, name, arguments and responder, because the
  // references passed in may be gone by the time it runs.
  services.run_in_background(
      [updater = services.updater, name, args, responder]() mutable { responder.answer(updater(name, args)); });
}

void run_shell_operation(std::string_view name, const Json& args, ShellControls& controls,
                         const ShellServices& services, commands::Responder responder) {
  // Drops six characters without comparing them, so the caller must already have matched the
  // prefix: "shell:close" gives "close". The min keeps substr from throwing on a shorter name,
  // which becomes empty and is refused at the end.
  std::string_view op = name.substr(std::min(name.size(), kShellPrefix.size()));
  if (op == "minimize") {
    controls.minimize();
    return responder.ok(nullptr);
  }
  if (op == "toggle_maximize") {
    controls.toggle_maximize();
    return responder.ok(nullptr);
  }
  if (op == "close") {
    controls.close();
    return responder.ok(nullptr);
  }
  if (op == "start_dragging") {
    // Unlike the other window controls, a drag can fail, and the page then receives that error
    // instead of null.
    auto started = controls.start_dragging();
    if (!started) return responder.fail(commands::failure_of(started.error()));
    return responder.ok(nullptr);
  }
  if (op == "app_info") {
    Json info = Json::object();
    info["name"] = services.app_name;
    info["version"] = services.app_version;
    return responder.ok(std::move(info));
  }
  if (op == "pick_folder") {
    const Json* title = string_arg(args, "title");
    // The handler returns without an answer; the callback's copy of the responder sends the chosen
    // path later, or null after a cancel. A title that is missing or not text falls back to the
    // default.
    controls.pick_folder(title ? title->get<std::string>() : std::string("Choose a folder"),
                         [responder](std::optional<std::string> path) mutable {
                           if (path) responder.ok(*path);
                           else responder.ok(nullptr);
                         });
    return;
  }
  if (op == "open_url") {
    const Json* url = string_arg(args, "url");
    if (!url) return responder.fail(commands::invalid_argument_failure("open_url needs \"url\" as text"));
    // Target and opener are copied out for the background closure, since args and services belong
    // to the caller.
    std::string target = url->get<std::string>();
    std::string opener = services.opener;
    services.run_in_background([target, opener, responder]() mutable {
      auto opened = open_url(target, opener);
      if (!opened) responder.fail(commands::failure_of(opened.error()));
      else responder.ok(nullptr);
    });
    return;
  }
  // All four updater names are passed on, so that the choice between running and refusing them is
  // made in one place.
  if (op == "updater_check" || op == "updater_download" || op == "updater_install" ||
      op == "updater_download_and_install")
    return run_updater_operation(op, args, services, std::move(responder));
  responder.fail(
      commands::failure_of(ErrorCode::kPermissionDenied, "Shell operation " + std::string(name) + " is not allowed"));
}

}  // namespace ostrel::desktop::shell
