/*
 * Handles the commands that open a path or a terminal on the desktop. Both take their path from
 * required_path and leave the starting of programs to the opener functions, putting their own
 * prefix before an error's text.
 */
#include "commands/repo/open_path_commands.h"

#include "commands/answer.h"
#include "commands/repo/opener.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::repo {

namespace {

// The trimmed "path", or "Path is required" when nothing remains.
Result<std::string> required_path(const CommandRequest& req) {
  Args args(req.args, req.name);
  auto path = args.text("path");
  if (!path) return path.error();
  // Trimmed before the test, so a path of blanks alone is refused like an empty one.
  std::string trimmed(trim_unicode_white_space(*path));
  if (trimmed.empty()) return Error{ErrorCode::kInvalidArgument, "Path is required"};
  return trimmed;
}

}  // namespace

void open_path(AppState&, CommandRequest req) {
  OSTREL_READ_ARG(path, required_path(req), req);
  // For an executable file or a launcher this gives the containing folder, so the file is shown
  // and not run.
  auto opened = open_with_desktop(path_to_open(*path));
  if (!opened) return req.responder.fail(failure_of(opened.error(), "Failed to open path: "));
  req.responder.ok(nullptr);
}

void open_terminal(AppState&, CommandRequest req) {
  OSTREL_READ_ARG(path, required_path(req), req);
  std::error_code ec;
  auto folder = std::filesystem::absolute(*path, ec);
  // If no absolute path can be formed, the path is passed on as typed.
  auto started = start_terminal(ec ? std::filesystem::path(*path) : folder);
  if (!started) return req.responder.fail(failure_of(started.error(), "Failed to open terminal: "));
  req.responder.ok(nullptr);
}

}  // namespace ostrel::desktop::commands::repo
