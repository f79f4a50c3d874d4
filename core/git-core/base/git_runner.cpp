#include "base/git_runner.h"

#include "base/trust.h"
#include "ostrel/git/repository_config.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core {
namespace {

// What the git service adds to the shared environment: trust settings, then our credential
// helper, then the caller's own variables (applied last, as before).
std::vector<std::pair<std::string, std::optional<std::string>>> service_env(const GitContext& ctx, const GitRun& run,
                                                                            const formats::TrustSettings& trust) {
  formats::EnvEdits edits;
  formats::apply_trust_env(edits, trust);
  if (ctx.credential_helper) {
    // The empty value first clears the helpers of the user's own configuration: otherwise git
    // asks them before ours, and hands them our login to store (or erase) as well.
    edits.emplace_back("GIT_CONFIG_COUNT", "3");
    edits.emplace_back("GIT_CONFIG_KEY_0", "credential.helper");
    edits.emplace_back("GIT_CONFIG_VALUE_0", "");
    edits.emplace_back("GIT_CONFIG_KEY_1", "credential.helper");
    edits.emplace_back("GIT_CONFIG_VALUE_1", *ctx.credential_helper);
    edits.emplace_back("GIT_CONFIG_KEY_2", "credential.useHttpPath");
    edits.emplace_back("GIT_CONFIG_VALUE_2", "true");
  }
  edits.insert(edits.end(), run.env.begin(), run.env.end());
  return edits;
}

bool looks_like_url(std::string_view a) {
  if (a.empty() || a.front() == '-') return false;
  if (a.find("://") != std::string_view::npos) return true;
  auto at = a.find('@');
  auto colon = a.find(':');
  auto slash = a.find('/');
  return at != std::string_view::npos && colon != std::string_view::npos && at < colon &&
         (slash == std::string_view::npos || colon < slash);
}

// Probes the pins for the hosts this command may contact; success when nothing applies.
Result<> check_pins(const GitRun& run, const formats::TrustSettings& trust) {
  if (!run.check_pins || !git_reaches_network(run.args)) return success();
  if (trust.disable_cert_validation || trust.pinned_certs.empty()) return success();
  std::vector<std::string> urls = run.pin_urls;
  for (const auto& a : run.args)
    if (looks_like_url(a)) urls.push_back(a);
  if (auto r = enforce_pinned_certs_for_urls(urls, trust); !r) return r;
  if (git::git_subcommand(run.args) == "clone" || run.cwd.empty()) return success();
  return enforce_pinned_certs(run.cwd, trust);
}

}  // namespace

namespace {

// The run as the service starts it: the argument checks, pins, trust settings, credential helper
// and keeper; an error text when it must not start.
std::optional<std::string> service_run(const GitContext& ctx, const GitRun& run, GitRun& shared) {
  // git would see such an argument cut at the NUL: another path, name or revision than the
  // caller gave.
  for (const std::string& a : run.args)
    if (a.find('\0') != std::string::npos) return std::string(kNulInArgumentText);
  formats::TrustSettings trust = load_trust_settings(ctx.run_dir);
  if (auto pins = check_pins(run, trust); !pins) return pins.error().message;
  shared = run;
  shared.env = service_env(ctx, run, trust);
  shared.keeper = ctx.child_keeper.get();
  shared.config_keeper = ctx.config_keeper.get();
  return std::nullopt;
}

}  // namespace

GitResult run_git(const GitContext& ctx, const GitRun& run) {
  GitRun shared;
  if (auto refused = service_run(ctx, run, shared)) {
    GitResult result;
    result.error = std::move(*refused);
    return result;
  }
  GitResult result = git::run_git(shared);
  // git's standard error quotes what it was given (paths, names): bounded, so a long one cannot
  // push the status past gRPC's metadata limit.
  result.error = bounded_quote(result.error, kGitErrorTextLimit);
  return result;
}

std::unique_ptr<StreamedProcess> start_git_stream(const GitContext& ctx, const GitRun& run, std::string* error) {
  GitRun shared;
  if (auto refused = service_run(ctx, run, shared)) {
    *error = std::move(*refused);
    return nullptr;
  }
  return git::start_git_stream(shared, error);
}

void warm_read_config(const GitContext& ctx, const std::filesystem::path& cwd, git_repository* opened) {
  if (!ctx.config_keeper) return;
  GitRun run;
  run.args = {"log"};
  run.cwd = cwd;
  run.read_only = true;
  GitRun shared;
  if (service_run(ctx, run, shared)) return;
  // Kept under the folder and the variables that name the configuration files, as a run's own
  // reading keeps it; what it finds is not needed here.
  (void)git::read_repository_config(cwd, git::git_environment(shared), false, shared.config_keeper, opened);
}

Result<std::string> run_git_query_bytes(const GitContext& ctx, const std::filesystem::path& repo,
                                        std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.read_only = true;
  GitResult r = run_git(ctx, run);
  if (!r.ok()) {
    if (!r.started && r.error == "failed to execute git command") r.error = "failed to execute git query";
    return internal_error(std::move(r.error));
  }
  return std::move(r.out);
}

Result<std::string> run_git_query_raw(const GitContext& ctx, const std::filesystem::path& repo,
                                      std::vector<std::string> args) {
  auto bytes = run_git_query_bytes(ctx, repo, std::move(args));
  if (!bytes) return std::move(bytes).error();
  return lossy_utf8(*bytes);
}

Result<std::string> run_git_query(const GitContext& ctx, const std::filesystem::path& repo,
                                  std::vector<std::string> args) {
  auto r = run_git_query_raw(ctx, repo, std::move(args));
  if (!r) return r;
  return std::string(trim_unicode_white_space(*r));
}

Result<> run_git_command(const GitContext& ctx, const std::filesystem::path& repo, std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

Result<> run_git_command(const GitContext& ctx, const std::filesystem::path& repo, std::vector<std::string> args,
                         const std::function<bool()>& cancelled) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.cancelled = cancelled;
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

Result<> run_git_command_in_dir(const GitContext& ctx, const std::optional<std::filesystem::path>& dir,
                                std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  if (dir) run.cwd = *dir;
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

Result<> run_git_command_with_input(const GitContext& ctx, const std::filesystem::path& repo,
                                    std::vector<std::string> args, std::string input) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.input = std::move(input);
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

}  // namespace ostrel::git_core
