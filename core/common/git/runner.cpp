#include "ostrel/git/runner.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "ostrel/common/process.h"
#include "ostrel/common/secret_variables.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/repository_config.h"
#include "ostrel/git/repository_programs.h"

namespace ostrel::git {
namespace {

// Appends configuration to the GIT_CONFIG_COUNT entries already in `env` (ours, the caller's):
// no parsing of "key=value" as "-c" does, so no subsection name can split a key.
void add_config_entries(std::map<std::string, std::string>& env,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
  if (entries.empty()) return;
  std::size_t count = 0;
  if (auto it = env.find("GIT_CONFIG_COUNT"); it != env.end()) count = std::strtoul(it->second.c_str(), nullptr, 10);
  for (const auto& [key, value] : entries) {
    env["GIT_CONFIG_KEY_" + std::to_string(count)] = key;
    env["GIT_CONFIG_VALUE_" + std::to_string(count)] = value;
    ++count;
  }
  env["GIT_CONFIG_COUNT"] = std::to_string(count);
}

using Overrides = std::vector<std::pair<std::string, std::string>>;

Result<> listing_failure(const GitResult& r, const char* what) {
  if (!r.started) return internal_error("failed to execute git command");
  return internal_error(r.error.empty() ? what : r.error);
}

// A helper run for the repository `base` runs in, with its global options (another directory,
// repository or configuration), environment, keeper and cancellation.
GitRun helper_run(const GitRun& base, const std::vector<std::string>& prefix, std::vector<std::string> args) {
  GitRun run;
  run.args = prefix;
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.cwd = base.cwd;
  run.read_only = true;
  run.literal_pathspecs = base.literal_pathspecs;
  run.env = base.env;
  run.keeper = base.keeper;
  run.config_keeper = base.config_keeper;
  run.cancelled = base.cancelled;
  return run;
}

// The working trees of the populated submodules git would enter from this repository: gitlinks of
// its index whose directory holds a repository (a ".git" file or directory).
Result<std::vector<std::filesystem::path>> populated_submodules(const GitRun& base,
                                                                const std::vector<std::string>& prefix) {
  std::vector<std::filesystem::path> found;
  GitResult top = run_git(helper_run(base, prefix, {"rev-parse", "--show-toplevel"}));
  // A bare repository has no working tree, so no submodule git could enter.
  if (!top.ok()) return found;
  std::string top_dir = top.out;
  while (!top_dir.empty() && top_dir.back() == '\n') top_dir.pop_back();
  if (top_dir.empty()) return found;
  GitRun list = helper_run(base, prefix, {"ls-files", "--stage", "-z", "--full-name", "--", ":/"});
  // The whole index from any folder: the one pattern of ours, whatever the caller's variables say.
  list.literal_pathspecs = false;
  list.env.emplace_back("GIT_LITERAL_PATHSPECS", std::nullopt);
  GitResult listed = run_git(list);
  if (!listed.ok()) {
    auto failure = listing_failure(listed, "git could not list the index");
    return std::move(failure).error();
  }
  std::string_view rest = listed.out;
  while (!rest.empty()) {
    std::size_t end = rest.find('\0');
    std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // "<mode> <object> <stage>\t<path>"
    if (entry.rfind("160000 ", 0) != 0) continue;
    std::size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) continue;
    std::filesystem::path dir = std::filesystem::path(top_dir) / std::string(entry.substr(tab + 1));
    std::error_code ec;
    if (std::filesystem::exists(dir / ".git", ec) && (found.empty() || found.back() != dir)) found.push_back(dir);
  }
  return found;
}

// The folder git starts in after the global options `prefix`, and the values their "-c" give
// (git's command-line scope); none when they hold an option that moves the repository or the
// configuration (another git directory or working tree, "--config-env"): git is asked then.
std::optional<std::filesystem::path> start_folder(const GitRun& base, const std::vector<std::string>& prefix,
                                                  std::vector<ScopedConfigEntry>& command) {
  std::filesystem::path dir = base.cwd.empty() ? std::filesystem::current_path() : base.cwd;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const std::string& a = prefix[i];
    if ((a == "-C" || a == "-c") && i + 1 < prefix.size()) {
      const std::string& value = prefix[++i];
      if (a == "-C") {
        if (!value.empty()) dir /= value;
        continue;
      }
      const std::size_t eq = value.find('=');
      ScopedConfigEntry entry{"command", value.substr(0, eq), std::nullopt};
      if (eq != std::string::npos) entry.value = value.substr(eq + 1);
      command.push_back(std::move(entry));
      continue;
    }
    static const std::set<std::string> kHarmless = {"--no-pager",          "-P",
                                                    "--literal-pathspecs", "--glob-pathspecs",
                                                    "--noglob-pathspecs",  "--icase-pathspecs",
                                                    "--no-optional-locks", "--no-replace-objects"};
    if (!kHarmless.count(a)) return std::nullopt;
  }
  return dir;
}

// The command-line values git reads from GIT_CONFIG_COUNT and its pairs; none when git would
// refuse them.
std::optional<std::vector<ScopedConfigEntry>> counted_config(const std::map<std::string, std::string>& env) {
  std::vector<ScopedConfigEntry> entries;
  auto count = env.find("GIT_CONFIG_COUNT");
  if (count == env.end() || count->second.empty()) return entries;
  char* end = nullptr;
  const unsigned long n = std::strtoul(count->second.c_str(), &end, 10);
  if (*end != '\0' || n > 100000) return std::nullopt;
  for (unsigned long i = 0; i < n; ++i) {
    auto key = env.find("GIT_CONFIG_KEY_" + std::to_string(i));
    auto value = env.find("GIT_CONFIG_VALUE_" + std::to_string(i));
    if (key == env.end() || value == env.end()) return std::nullopt;
    entries.push_back({"command", key->second, value->second});
  }
  return entries;
}

// git's spelling of a key given on the command line: section and variable in lower case.
void canonical_key(std::string& key) {
  const std::size_t first = key.find('.');
  const std::size_t last = key.rfind('.');
  if (first == std::string::npos) return;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (i < first || i > last) key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
}

// The scoped entries git would list for the run, read in this process, and the populated
// submodules when `submodules`; none when git must be asked.
std::optional<RepositoryConfig> config_in_process(const GitRun& base, const std::vector<std::string>& prefix,
                                                  bool submodules) {
  // The values git_argv gives a read, then those of the run's own global options.
  std::vector<ScopedConfigEntry> from_options;
  const std::vector<std::string> fixed = git_argv(helper_run(base, {}, {}));
  for (std::size_t i = 1; i + 1 < fixed.size(); i += 2) {
    const std::size_t eq = fixed[i + 1].find('=');
    from_options.push_back({"command", fixed[i + 1].substr(0, eq), fixed[i + 1].substr(eq + 1)});
  }
  auto dir = start_folder(base, prefix, from_options);
  if (!dir) return std::nullopt;
  const std::map<std::string, std::string> env = git_environment(helper_run(base, prefix, {}));
  auto counted = counted_config(env);
  if (!counted) return std::nullopt;
  auto config = read_repository_config(*dir, env, submodules, base.config_keeper, base.opened);
  if (!config) return std::nullopt;
  // git reads the counted pairs before the options' values; both after every file.
  for (auto* list : {&*counted, &from_options})
    for (ScopedConfigEntry& e : *list) {
      canonical_key(e.key);
      config->entries.push_back(std::move(e));
    }
  return config;
}

// The overrides for the repository `base` runs in (global options `prefix`), and, when
// `submodules`, for every populated submodule below it: git starts its submodule processes with
// the same command-line configuration, and each reads its own repository configuration. Read
// in this process where it can stand in for git's listing (repository_config.h), else from git.
Result<> collect_overrides(const GitRun& base, const std::vector<std::string>& prefix, bool submodules,
                           Overrides& overrides, std::set<std::string>& keys) {
  std::vector<std::filesystem::path> dirs;
  Overrides own;
  if (auto config = config_in_process(base, prefix, submodules)) {
    own = repository_program_overrides(config->entries);
    dirs = std::move(config->submodules);
  } else {
    GitResult listed = run_git(helper_run(base, prefix, {"config", "--show-scope", "-z", "--list"}));
    if (!listed.ok()) return listing_failure(listed, "git could not read the configuration");
    own = repository_program_overrides(parse_scoped_config_list(listed.out));
    if (submodules) {
      auto found = populated_submodules(base, prefix);
      if (!found) return std::move(found).error();
      dirs = std::move(*found);
    }
  }
  // The values after a key's blank are the user's and the system's: the same in every repository,
  // so one set of entries per key serves all of them.
  std::set<std::string> added;
  for (auto& entry : own) {
    if (keys.count(entry.first)) continue;
    added.insert(entry.first);
    overrides.push_back(std::move(entry));
  }
  keys.insert(added.begin(), added.end());
  if (!submodules) return success();
  for (const auto& dir : dirs) {
    GitRun inside = base;
    inside.cwd = dir;
    inside.opened = nullptr;
    if (auto r = collect_overrides(inside, {}, true, overrides, keys); !r) return r;
  }
  return success();
}

// The values that keep the repository's configuration, and its submodules' when git may enter
// them, from starting programs in this read, or the listing's failure.
Result<Overrides> read_overrides(const GitRun& run) {
  Overrides overrides;
  if ((!run.read_only && !run.no_repository_programs) || !may_start_configured_programs(run.args)) return overrides;
  std::size_t at = run.args.size();
  git_subcommand(run.args, &at);
  const std::vector<std::string> prefix(run.args.begin(),
                                        run.args.begin() + static_cast<std::ptrdiff_t>(std::min(at, run.args.size())));
  std::set<std::string> keys;
  auto r = collect_overrides(run, prefix, may_enter_submodules(run.args), overrides, keys);
  if (!r) return std::move(r).error();
  return overrides;
}

// What git writes when its http low-speed limit ends a transfer.
constexpr std::string_view kHttpLowSpeedText = "Operation too slow";

std::chrono::seconds stall_limit_from(const char* text) {
  if (!text || !*text) return kDefaultStallLimit;
  char* end = nullptr;
  long long n = std::strtoll(text, &end, 10);
  if (*end != '\0' || n < 1) return kDefaultStallLimit;
  return std::chrono::seconds(std::min<long long>(n, 24 * 3600));
}

}  // namespace

std::chrono::seconds transfer_stall_limit() { return stall_limit_from(std::getenv(kStallLimitVariable)); }

std::string stall_text(std::chrono::seconds limit) {
  return "The remote sent less than one byte a second for " + std::to_string(limit.count()) + " s: git was stopped";
}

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
    // Whoever set them: a read starts no fsmonitor and verifies no signature.
    for (const char* setting : {"core.fsmonitor=false", "log.showSignature=false"}) {
      argv.push_back("-c");
      argv.push_back(setting);
    }
  }
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  return argv;
}

Result<ProcessRun> git_process(const GitRun& run) {
  auto overrides = read_overrides(run);
  if (!overrides) return std::move(overrides).error();
  ProcessRun proc;
  proc.argv = git_argv(run);
  proc.cwd = run.cwd;
  std::map<std::string, std::string> env = git_environment(run);
  add_config_entries(env, *overrides);
  if (git_reaches_network(run.args)) {
    const std::chrono::seconds limit = transfer_stall_limit();
    // One low-speed rule for every transport: git applies it itself to http, our watch of the
    // child's reads and writes to the rest (git://, ssh), whichever ends a transfer first.
    env["GIT_HTTP_LOW_SPEED_LIMIT"] = "1";
    env["GIT_HTTP_LOW_SPEED_TIME"] = std::to_string(limit.count());
    proc.stall_limit = std::chrono::milliseconds(limit);
  }
  proc.env = environment_entries(env);
  proc.input = run.input;
  proc.on_output = run.on_output;
  proc.keeper = run.keeper;
  proc.cancelled = run.cancelled;
  return proc;
}

GitResult run_git(const GitRun& run) {
  GitResult result;
  auto proc = git_process(run);
  if (!proc) {
    result.error = proc.error().message;
    if (result.error == "failed to execute git command" && run.input) result.error += " with input";
    return result;
  }
  ProcessResult p = run_process(*proc);
  if (!p.started) {
    result.start_errno = p.start_errno;
    result.error = run.input ? "failed to execute git command with input" : "failed to execute git command";
    return result;
  }
  result.started = true;
  result.exit_code = p.exit_code;
  result.term_signal = p.term_signal;
  result.cancelled = p.cancelled;
  result.stalled = p.stalled;
  result.out = std::move(p.out);
  result.err = std::move(p.err);
  if (p.cancelled) {
    result.exit_code = -1;
    result.error = kCancelledText;
  } else if (p.stalled) {
    result.exit_code = -1;
    result.error = stall_text(transfer_stall_limit());
  } else if (result.exit_code != 0 && git_reaches_network(run.args) &&
             lossy_utf8(result.err).find(kHttpLowSpeedText) != std::string::npos) {
    // git's own ending of a slow http transfer: told as every other transport's.
    result.stalled = true;
    result.error = stall_text(transfer_stall_limit());
  } else if (result.exit_code != 0) {
    result.error = std::string(trim_unicode_white_space(lossy_utf8(result.err)));
  } else if (p.input_errno) {
    // git succeeded without taking all of its input: that is not the command we meant to run.
    result.exit_code = -1;
    result.error = std::strerror(p.input_errno);
  }
  return result;
}

std::unique_ptr<StreamedProcess> start_git_stream(const GitRun& run, std::string* error) {
  auto proc = git_process(run);
  if (!proc) {
    *error = proc.error().message;
    return nullptr;
  }
  int start_errno = 0;
  auto stream = StreamedProcess::start(*proc, &start_errno);
  if (!stream) *error = std::strerror(start_errno);
  return stream;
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
