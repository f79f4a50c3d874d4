#include "ostrel/git/runner.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "ostrel/common/process.h"
#include "ostrel/common/secret_variables.h"
#include "ostrel/common/text.h"
#include "ostrel/common/utf8.h"

namespace ostrel::git {

std::string diff_context_option(int lines) { return "--unified=" + std::to_string(lines); }

std::map<std::string, std::string> git_environment(const GitRun& run) {
  std::map<std::string, std::string> env = environment_map();
  // Variables that would point git at another repository than the one we name.
  for (const char* v : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_ALTERNATE_OBJECT_DIRECTORIES"}) env.erase(v);
  env["GIT_TERMINAL_PROMPT"] = "0";
  // No git child may wait for an editor a service has no terminal for.
  env["GIT_EDITOR"] = "true";
  if (run.read_only) env["GIT_OPTIONAL_LOCKS"] = "0";
  if (run.literal_pathspecs) env["GIT_LITERAL_PATHSPECS"] = "1";
  else env.erase("GIT_LITERAL_PATHSPECS");
  for (const auto& [name, value] : run.env) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  // git runs the repository's hooks, filters and fsmonitor: programs that are never ours, which
  // must not read a forge token or the service token.
  remove_secret_variables(env);
  return env;
}

std::vector<std::string> git_argv(const GitRun& run) {
  std::vector<std::string> argv = {"git"};
  if (run.read_only) {
    argv.push_back("-c");
    argv.push_back("core.fsmonitor=false");
  }
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  return argv;
}

GitResult run_git(const GitRun& run) {
  GitResult result;
  ProcessRun proc;
  proc.argv = git_argv(run);
  proc.cwd = run.cwd;
  proc.env = environment_entries(git_environment(run));
  proc.input = run.input;
  proc.on_output = run.on_output;
  proc.keeper = run.keeper;
  ProcessResult p = run_process(proc);
  if (!p.started) {
    result.start_errno = p.start_errno;
    result.error = run.input ? "failed to execute git command with input" : "failed to execute git command";
    return result;
  }
  result.started = true;
  result.exit_code = p.exit_code;
  result.term_signal = p.term_signal;
  result.out = std::move(p.out);
  result.err = std::move(p.err);
  if (result.exit_code != 0) {
    result.error = std::string(trim_unicode_white_space(lossy_utf8(result.err)));
  } else if (p.input_errno) {
    // git succeeded without taking all of its input: that is not the command we meant to run.
    result.exit_code = -1;
    result.error = std::strerror(p.input_errno);
  }
  return result;
}

Result<std::string> run_git_query(GitRun run) {
  run.read_only = true;
  GitResult r = run_git(run);
  if (!r.ok()) {
    if (!r.started && r.error == "failed to execute git command") r.error = "failed to execute git query";
    return internal_error(std::move(r.error));
  }
  return lossy_utf8(r.out);
}

Result<> run_git_command(GitRun run) {
  GitResult r = run_git(run);
  if (!r.ok()) return internal_error(std::move(r.error));
  return success();
}

std::optional<std::string> refuse_option_name(std::string_view name, std::string_view what) {
  if (!looks_like_option(name)) return std::nullopt;
  return std::string(what) + " must not begin with \"-\"";
}

std::string git_subcommand(const std::vector<std::string>& args, std::size_t* index) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-c" || a == "-C" || a == "--git-dir" || a == "--work-tree" || a == "--namespace" || a == "--config-env") {
      ++i;
      continue;
    }
    if (!a.empty() && a.front() == '-') continue;
    if (index) *index = i;
    return a;
  }
  return {};
}

bool git_reaches_network(const std::vector<std::string>& args) {
  std::size_t i = 0;
  std::string sub = git_subcommand(args, &i);
  static const std::set<std::string> network{"fetch", "pull", "push", "clone", "ls-remote"};
  if (network.count(sub)) return true;
  // The prefetch task fetches from every remote.
  if (sub == "maintenance")
    return std::find(args.begin() + static_cast<std::ptrdiff_t>(i), args.end(), "--task=prefetch") != args.end();
  if (sub == "submodule" || sub == "remote") {
    for (std::size_t k = i + 1; k < args.size(); ++k) {
      const std::string& a = args[k];
      if (!a.empty() && a.front() == '-') continue;
      return sub == "submodule" ? a == "update" : (a == "update" || a == "prune" || a == "show");
    }
  }
  return false;
}

}  // namespace ostrel::git
