#include "hooks/runs.h"

#include <cstring>
#include <system_error>

#include "ostrel/common/process.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "policy/hook_files.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hooks {

Result<gitclient::v1::RunHookResponse> run_named_hook(const ServiceContext& ctx, const fs::path& repo,
                                                      std::string_view name, const RunLimits& limits) {
  auto dir = policy::locate_hook_directory(ctx, repo);
  if (!dir) return dir.error();
  fs::path file = *dir / std::string(name);
  gitclient::v1::RunHookResponse r;
  std::error_code ec;
  if (!fs::exists(fs::status(file, ec))) {
    r.set_success(true);
    r.set_exit_code(0);
    r.set_stderr("Hook not enabled");
    return r;
  }
  ProcessRun run;
  run.argv = {file.string()};
  run.cwd = repo;
  run.input = std::string();  // a hook that reads its input sees the end at once
  run.time_limit = limits.time;
  run.output_limit = limits.output;
  run.keeper = ctx.child_keeper.get();
  auto started_at = std::chrono::steady_clock::now();
  ProcessResult p = run_process(run);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_at);
  r.set_duration_ms(static_cast<std::uint64_t>(elapsed.count()));
  if (!p.started) {
    std::string why = std::strerror(p.start_errno);
    r.set_success(false);
    r.set_exit_code(-1);
    r.set_stderr(why);
    r.set_message(why);
    return r;
  }
  r.set_success(p.term_signal == 0 && p.exit_code == 0 && !p.timed_out);
  r.set_exit_code(p.term_signal != 0 ? -1 : p.exit_code);
  r.set_stdout(lossy_utf8(p.out));
  r.set_stderr(lossy_utf8(p.err));
  r.set_timed_out(p.timed_out);
  return r;
}

Result<> run_pre_commit_action(const fs::path& repo, int action, const RunLimits& limits) {
  if (action == 0) return success();
  ProcessRun run;
  run.argv = {"pre-commit", action == 1 ? "install" : "autoupdate"};
  run.cwd = repo;
  run.input = std::string();
  run.time_limit = limits.time;
  run.output_limit = limits.output;
  ProcessResult p = run_process(run);
  if (!p.started) return internal_error(std::strerror(p.start_errno));
  if (p.timed_out) return internal_error("pre-commit failed: stopped after its time limit");
  // The tool reports most failures on its standard output: without a standard error, that
  // stands in, so the failure always says why.
  if (p.term_signal != 0 || p.exit_code != 0)
    return internal_error("pre-commit failed: " + lossy_utf8(is_blank(p.err) ? p.out : p.err));
  return success();
}

}  // namespace ostrel::git_core::hooks
