#include "commands/staging/patch.h"

#include <cstring>
#include <sstream>

#include "commands/answer.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/runner.h"

namespace ostrel::desktop::commands::staging {

namespace {

// One git apply run with the patch on standard input, through the one runner: both pipes read
// together, the child always reaped, never --unsafe-paths.
git::GitResult apply_run(const std::string& repo, const std::string& patch, std::vector<std::string> extra) {
  git::GitRun run;
  run.args = {"-C", repo, "apply"};
  run.args.insert(run.args.end(), extra.begin(), extra.end());
  run.args.push_back("-");
  run.input = patch;
  return git::run_git(run);
}

std::string trimmed_err(const git::GitResult& r) { return std::string(trim_unicode_white_space(lossy_utf8(r.err))); }

// The failure text of a check or apply run, or nothing when it succeeded.
std::optional<Failure> run_failure(const git::GitResult& r, const std::string& what, const std::string& refused,
                                   const std::string& refused_silently) {
  if (!r.started)
    return failure_of(ErrorCode::kInternal, "failed to spawn " + what + ": " + std::strerror(r.start_errno));
  // The runner marks a git that ended well without taking the whole patch: git never saw all of it.
  if (r.exit_code == -1 && r.term_signal == 0 && !r.error.empty())
    return failure_of(ErrorCode::kInternal, "failed to write patch to " + what + " stdin: " + r.error);
  if (r.exit_code != 0) {
    // git refused the patch: it no longer fits the file as it is now.
    std::string err = trimmed_err(r);
    Failure out = failure_of(ErrorCode::kFailedPrecondition, err.empty() ? refused_silently : refused + err);
    out.reason = reason_name(ErrorReason::kPatchRejected);
    return out;
  }
  return std::nullopt;
}

}  // namespace

void apply_patch(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_path, args.text("repoPath"), req);
  OSTREL_READ_ARG(patch, args.text("patchContent"), req);
  OSTREL_READ_ARG(to_index, args.boolean("applyToIndex"), req);
  std::string repo(trim_unicode_white_space(*repo_path));
  if (repo.empty()) return req.responder.fail(invalid_argument_failure("repo_path is empty"));
  if (patch->empty()) return req.responder.fail(invalid_argument_failure("patch_content is empty"));

  auto check = apply_run(repo, *patch, {"--check"});
  if (auto f = run_failure(check, "git apply --check",
                           "patch does not apply cleanly: ", "git apply --check failed (patch does not apply cleanly)"))
    return req.responder.fail(std::move(*f));

  auto list = apply_run(repo, *patch, {"--numstat"});
  if (!list.started)
    return req.responder.fail(failure_of(
        ErrorCode::kInternal, std::string("failed to spawn git apply --numstat: ") + std::strerror(list.start_errno)));
  std::vector<std::string> files;
  if (list.exit_code == 0) files = numstat_paths(lossy_utf8(list.out));

  std::vector<std::string> extra;
  if (*to_index) extra.push_back("--index");
  auto applied = apply_run(repo, *patch, extra);
  if (auto f = run_failure(applied, "git apply", "git apply failed: ",
                           "git apply failed after passing --check (working tree unchanged on best effort)"))
    return req.responder.fail(std::move(*f));
  Json out = Json::object();
  out["applied_files"] = files;
  out["staged_to_index"] = *to_index;
  req.responder.ok(std::move(out));
}

std::vector<std::string> numstat_paths(const std::string& output) {
  std::vector<std::string> out;
  for (std::string_view raw : split_lines(output)) {
    std::string_view line = trim_unicode_white_space(raw);
    auto first = line.find('\t');
    if (first == std::string_view::npos) continue;
    auto second = line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view path = trim_unicode_white_space(line.substr(second + 1));
    if (!path.empty()) out.emplace_back(path);
  }
  return out;
}

}  // namespace ostrel::desktop::commands::staging
