/*
 * Turns a clone request into a plan, runs git with it and then applies the partial-clone and
 * sparse settings. plan_clone checks and normalizes the request; run_clone builds the arguments
 * from the plan, runs git from the destination's parent folder and calls the follow-ups once git
 * is done. When git fails, its standard error is reduced to the cause, and a clone that lost just
 * its submodules is kept and reported through the outcome instead of as an error.
 */
#include "clone/clone.h"

#include "repo/leftovers.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string_view>

#include "base/git_runner.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "partial/configure.h"
#include "sparse/apply.h"

namespace ostrel::git_core::clone {
namespace {

Error clone_failed(const std::string& why) { return internal_error("Git clone failed: " + why); }

// Whether `path` itself holds a repository with a checked-out commit (not a repository around it).
bool checked_out_repository(const ServiceContext& ctx, const std::filesystem::path& path) {
  // Looked at before git is asked, since git searches upward and would answer for a repository
  // around this folder. A ".git" that is a regular file also counts: git uses one to point to a
  // repository directory kept elsewhere.
  std::error_code ec;
  if (!std::filesystem::is_directory(path / ".git", ec) && !std::filesystem::is_regular_file(path / ".git", ec))
    return false;
  // The query fails when HEAD names no commit, so a clone that stopped before it had one is not
  // taken as checked out.
  auto top = run_git_query_raw(ctx, path, {"rev-parse", "--show-toplevel", "--verify", "-q", "HEAD^{commit}"});
  if (!top) return false;
  std::string_view first(*top);
  first = first.substr(0, first.find('\n'));
  // The text is compared first; equivalent() then accepts another spelling of the same folder, as
  // through a symbolic link. An error there leaves the answer false.
  return std::filesystem::path(first) == path || std::filesystem::equivalent(first, path, ec);
}

}  // namespace

Result<> GitCloneFollowUps::configure_partial_clone(const std::filesystem::path& repo, const std::string& remote,
                                                    const std::string& filter, bool fetch_now) const {
  return partial::configure_partial_clone(ctx_, repo, remote, filter, fetch_now);
}

Result<> GitCloneFollowUps::apply_sparse_profile(const std::filesystem::path& repo,
                                                 const std::vector<std::string>& patterns, bool cone) const {
  return sparse::apply_sparse_profile(ctx_, repo, patterns, cone);
}

Result<ClonePlan> plan_clone(const gitclient::v1::CloneRequest& req) {
  ClonePlan plan;
  plan.filter = std::string(trim_unicode_white_space(req.partial_filter()));
  for (const auto& p : req.sparse_patterns())
    if (auto t = trim_unicode_white_space(p); !t.empty()) plan.patterns.emplace_back(t);
  // Without patterns the request's cone flag is ignored and true is used. Patterns alone switch
  // sparse on: {" src ", ""} with sparse_checkout false gives patterns {"src"} and sparse true.
  plan.cone = plan.patterns.empty() ? true : req.sparse_cone();
  plan.sparse = req.sparse_checkout() || !plan.patterns.empty();
  if (req.url().empty()) return invalid_argument("URL is required");
  if (req.path().empty()) return invalid_argument("Path is required");
  plan.url = req.url();
  // Purely textual: "/a/b/../c" becomes "/a/c" without a look at the disk.
  plan.path = std::filesystem::path(req.path()).lexically_normal();
  plan.depth = req.depth();
  plan.recurse_submodules = req.recurse_submodules();
  return plan;
}

// A plan with filter "blob:none", depth 1 and sparse gives: clone --progress --filter=blob:none
// --depth=1 --sparse -- <url> <path>. Depth 0 means the full history, so no option is sent for it.
std::vector<std::string> build_clone_command_args(const ClonePlan& plan) {
  std::vector<std::string> args{"clone", "--progress"};
  if (!plan.filter.empty()) args.push_back("--filter=" + plan.filter);
  if (plan.recurse_submodules) args.push_back("--recurse-submodules");
  // git accepts this option only together with both a filter and submodule recursion.
  if (plan.recurse_submodules && !plan.filter.empty()) args.push_back("--also-filter-submodules");
  if (plan.depth != 0) args.push_back("--depth=" + std::to_string(plan.depth));
  if (plan.sparse) args.push_back("--sparse");
  // Ends the options, so a url or path that begins with "-" is not read as one.
  args.push_back("--");
  args.push_back(plan.url);
  args.push_back(plan.path.string());
  return args;
}

std::optional<std::string> resolve_local_clone_source(const std::string& url,
                                                      const std::optional<std::filesystem::path>& base) {
  std::string text(trim_unicode_white_space(url));
  if (text.empty()) return std::nullopt;
  if (text.starts_with("file://")) return text;
  if (text.front() == '/') return text;
  std::error_code ec;
  // A relative url counts as local only if it exists under `base`: "../src" with base "/work/dst"
  // gives "/work/src" when that is there. Otherwise the text is left to be a remote address.
  if (base && std::filesystem::exists(*base / text, ec)) return (*base / text).lexically_normal().string();
  return std::nullopt;
}

std::string git_failure_cause(std::string_view standard_error) {
  std::vector<std::string_view> lines, causes;
  std::string_view rest = standard_error;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    // The min covers a last line without "\n", where size + 1 would reach past the end.
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    // A progress counter rewrites its line after each "\r"; the last state is what stays.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The trailing "\r" had to go first, or this cut would leave nothing: "10%\r20%\r" becomes
    // "10%\r20%" and then "20%".
    if (auto cr = line.rfind('\r'); cr != std::string_view::npos) line.remove_prefix(cr + 1);
    line = trim_unicode_white_space(line);
    if (line.empty()) continue;
    lines.push_back(line);
    if (line.starts_with("fatal:") || line.starts_with("error:")) causes.push_back(line);
  }
  std::string text;
  // Without a "fatal:" or "error:" line, everything git wrote is kept, so the caller still has
  // something to show.
  for (std::string_view line : causes.empty() ? lines : causes) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return bounded_quote(lossy_utf8(text), kGitErrorTextLimit);
}

Result<CloneOutcome> run_clone(const ServiceContext& ctx, const CloneFollowUps& follow_ups, const ClonePlan& plan,
                               const std::function<bool()>& cancelled) {
  spdlog::info("Cloning {} to {}", redact_url(plan.url), plan.path.string());
  // A clone the service is killed in the middle of is removed when the service starts again.
  repo::CloneMarker begun(ctx, plan.path);
  // git runs in the destination's parent, and the same folder is used to judge whether the source
  // is local, so both read a relative url alike. When the parent does not exist yet, the working
  // directory is left unset.
  std::optional<std::filesystem::path> base;
  std::error_code ec;
  if (plan.path.has_parent_path() && std::filesystem::exists(plan.path.parent_path(), ec))
    base = plan.path.parent_path();
  GitRun run;
  run.args = build_clone_command_args(plan);
  if (base) run.cwd = *base;
  // A source on this machine has no certificate to probe.
  run.check_pins = !resolve_local_clone_source(plan.url, base).has_value();
  run.cancelled = cancelled;
  CloneOutcome outcome;
  if (GitResult r = run_git(ctx, run); !r.ok()) {
    // A stalled or cancelled clone is told by why it was stopped, not by git's last words.
    std::string cause = r.started && !r.stalled && !r.cancelled ? git_failure_cause(r.err) : r.error;
    // git may fail without writing to standard error; the runner's own error text then stands in.
    if (cause.empty()) cause = r.error;
    // git keeps a clone whose checkout finished when only its submodules fail: that clone is
    // usable, and the person is told which submodule failed and why.
    if (!r.started || !plan.recurse_submodules || !checked_out_repository(ctx, plan.path)) return clone_failed(cause);
    spdlog::warn("Cloned {} but a submodule failed: {}", plan.path.string(), cause);
    outcome.submodule_failure = std::move(cause);
  }
  // The follow-ups run after a submodule failure too, and an error from either fails the whole
  // call. "origin" is git's default name for the remote, and the arguments choose no other.
  if (!plan.filter.empty())
    if (auto r = follow_ups.configure_partial_clone(plan.path, "origin", plan.filter, false); !r)
      return clone_failed(r.error().message);
  // Tests the patterns, not plan.sparse: a sparse clone without patterns keeps what git's --sparse
  // checked out.
  if (!plan.patterns.empty())
    if (auto r = follow_ups.apply_sparse_profile(plan.path, plan.patterns, plan.cone); !r)
      return clone_failed(r.error().message);
  return outcome;
}

}  // namespace ostrel::git_core::clone
