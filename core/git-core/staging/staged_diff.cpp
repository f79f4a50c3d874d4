#include "staging/staged_diff.h"

#include <system_error>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::staging {

Result<> get_staged_diff(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string* diff) {
  // git cannot start in a folder that is gone; say so with the system's reason.
  std::error_code ec;
  auto st = std::filesystem::status(workdir, ec);
  if (st.type() != std::filesystem::file_type::directory) {
    std::error_code reason = ec ? ec
                             : st.type() == std::filesystem::file_type::not_found
                                 ? std::make_error_code(std::errc::no_such_file_or_directory)
                                 : std::make_error_code(std::errc::not_a_directory);
    return Error{ErrorCode::kInternal, "Failed to run git diff --staged: " + reason.message()};
  }
  GitRun run;
  // The text is read by the application: the user's colour, external diff and textconv programs
  // never apply.
  run.args = {"diff", "--staged", "--no-color", "--no-ext-diff", "--no-textconv"};
  run.cwd = workdir;
  run.read_only = true;
  GitResult r = run_git(ctx, run);
  if (!r.started) return Error{ErrorCode::kInternal, "Failed to run git diff --staged: " + r.error};
  if (r.exit_code != 0) return Error{ErrorCode::kInternal, "Git diff --staged failed: " + lossy_utf8(r.err)};
  *diff = lossy_utf8(r.out);
  return success();
}

}  // namespace ostrel::git_core::staging
