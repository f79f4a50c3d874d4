#include "base/text.h"
#include "base/git_runner.h"

#include <cstring>
#include <map>
#include <set>

#include "remote/trust.h"
#include "ostrel/common/process.h"
#include "ostrel/common/text.h"
#include "ostrel/common/utf8.h"

namespace ostrel::git_core {
namespace {

using EnvMap = std::map<std::string, std::string>;

void apply_edits(EnvMap& env, const remote::EnvEdits& edits) {
  for (const auto& [name, value] : edits) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
}

EnvMap common_env(const ServiceContext& g, const GitRun& run, const TrustSettings& trust) {
  EnvMap env = environment_map();
  for (const char* v : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_ALTERNATE_OBJECT_DIRECTORIES"}) env.erase(v);
  remote::EnvEdits edits;
  remote::apply_trust_env(edits, trust);
  apply_edits(env, edits);
  env["GIT_TERMINAL_PROMPT"] = "0";
  if (g.credential_helper) {
    env["GIT_CONFIG_COUNT"] = "2";
    env["GIT_CONFIG_KEY_0"] = "credential.helper";
    env["GIT_CONFIG_VALUE_0"] = *g.credential_helper;
    env["GIT_CONFIG_KEY_1"] = "credential.useHttpPath";
    env["GIT_CONFIG_VALUE_1"] = "true";
  }
  // No git child may wait for an editor the service has no terminal for.
  env["GIT_EDITOR"] = "true";
  if (run.read_only) env["GIT_OPTIONAL_LOCKS"] = "0";
  if (run.literal_pathspecs) env["GIT_LITERAL_PATHSPECS"] = "1";
  else env.erase("GIT_LITERAL_PATHSPECS");
  apply_edits(env, run.env);
  return env;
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

std::string subcommand_of(const std::vector<std::string>& args, std::size_t* index) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-c" || a == "-C" || a == "--git-dir" || a == "--work-tree" || a == "--namespace" ||
        a == "--config-env") {
      ++i;
      continue;
    }
    if (!a.empty() && a.front() == '-') continue;
    if (index) *index = i;
    return a;
  }
  return {};
}

// Probes the pins for the hosts this command may contact; success when nothing applies.
Result<> check_pins(const GitRun& run, const TrustSettings& trust) {
  if (!run.check_pins || !git_reaches_network(run.args)) return success();
  if (trust.disable_cert_validation || trust.pinned_certs.empty()) return success();
  std::vector<std::string> urls = run.pin_urls;
  for (const auto& a : run.args)
    if (looks_like_url(a)) urls.push_back(a);
  if (auto r = remote::enforce_pinned_certs_for_urls(urls, trust); !r) return r;
  if (subcommand_of(run.args, nullptr) == "clone" || run.cwd.empty()) return success();
  return remote::enforce_pinned_certs(run.cwd, trust);
}

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace

bool git_reaches_network(const std::vector<std::string>& args) {
  std::size_t i = 0;
  std::string sub = subcommand_of(args, &i);
  static const std::set<std::string> network{"fetch", "pull", "push", "clone", "ls-remote"};
  if (network.count(sub)) return true;
  if (sub == "submodule" || sub == "remote") {
    for (std::size_t k = i + 1; k < args.size(); ++k) {
      const std::string& a = args[k];
      if (!a.empty() && a.front() == '-') continue;
      return sub == "submodule" ? a == "update" : (a == "update" || a == "prune" || a == "show");
    }
  }
  return false;
}

std::optional<std::string> refuse_option_name(std::string_view name, std::string_view what) {
  if (!looks_like_option(name)) return std::nullopt;
  return std::string(what) + " must not begin with \"-\"";
}

GitResult run_git(const ServiceContext& g, const GitRun& run) {
  GitResult result;
  TrustSettings trust = remote::load_trust_settings(g.run_dir);
  if (auto pins = check_pins(run, trust); !pins) {
    result.error = pins.error().message;
    return result;
  }
  const char* start_failure = run.input ? "failed to execute git command with input" : "failed to execute git command";

  ProcessRun proc;
  proc.argv = {"git"};
  if (run.read_only) {
    proc.argv.push_back("-c");
    proc.argv.push_back("core.fsmonitor=false");
  }
  proc.argv.insert(proc.argv.end(), run.args.begin(), run.args.end());
  proc.cwd = run.cwd;
  proc.env = environment_entries(common_env(g, run, trust));
  proc.input = run.input;
  ProcessResult p = run_process(proc);
  if (!p.started) {
    result.error = start_failure;
    return result;
  }
  result.started = true;
  result.exit_code = p.exit_code;
  result.out = std::move(p.out);
  result.err = std::move(p.err);
  if (result.exit_code != 0) {
    result.error = std::string(trim_unicode_white_space(lossy_utf8(result.err)));
  } else if (p.input_errno) {
    // git succeeded without taking all of its input: that is not the command we meant to run.
    result.exit_code = -1;
    result.error = errno_text(p.input_errno);
  }
  return result;
}

Result<std::string> run_git_query_raw(const ServiceContext& g, const std::filesystem::path& repo,
                                        std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.read_only = true;
  GitResult r = run_git(g, run);
  if (!r.ok()) {
    if (!r.started && r.error == "failed to execute git command") r.error = "failed to execute git query";
    return internal_error(std::move(r.error));
  }
  return lossy_utf8(r.out);
}

Result<std::string> run_git_query(const ServiceContext& g, const std::filesystem::path& repo,
                                    std::vector<std::string> args) {
  auto r = run_git_query_raw(g, repo, std::move(args));
  if (!r) return r;
  return std::string(trim_unicode_white_space(*r));
}

Result<> run_git_command(const ServiceContext& g, const std::filesystem::path& repo, std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  GitResult r = run_git(g, run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

Result<> run_git_command_in_dir(const ServiceContext& g, const std::optional<std::filesystem::path>& dir,
                                  std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  if (dir) run.cwd = *dir;
  GitResult r = run_git(g, run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

Result<> run_git_command_with_input(const ServiceContext& g, const std::filesystem::path& repo,
                                      std::vector<std::string> args, std::string input) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.input = std::move(input);
  GitResult r = run_git(g, run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

}  // namespace ostrel::git_core
