/*
 * Finds a repository's hooks directory, asking git first and then trying the usual places, and
 * tells whether a hook there carries the policy marker.
 */
#include "commands/policy/hook_files.h"

#include <string>
#include <system_error>

#include "commands/settings_files.h"
#include "ostrel/git/runner.h"

namespace ostrel::desktop::commands::policy {
namespace fs = std::filesystem;

std::optional<fs::path> repository_hooks_dir(const fs::path& repo) {
  git::GitRun run;
  run.args = {"rev-parse", "--git-path", "hooks"};
  run.cwd = repo;
  run.read_only = true;
  auto r = git::run_git(run);
  if (r.ok()) {
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (!out.empty()) {
      fs::path p(out);
      // Git may answer relative to the directory it ran in: ".git/hooks" must be joined to the
      // repository, not to this process's directory.
      return p.is_absolute() ? p : repo / p;
    }
  }
  // With an error code, exists reports false instead of throwing.
  std::error_code ec;
  if (fs::exists(repo / ".git" / "hooks", ec)) return repo / ".git" / "hooks";
  if (fs::exists(repo / "hooks", ec)) return repo / "hooks";
  return std::nullopt;
}

// A missing directory, a non-regular file or a failed read all count as not present.
bool policy_hook_present(const fs::path& repo, std::string_view hook_name) {
  auto dir = repository_hooks_dir(repo);
  if (!dir) return false;
  fs::path file = *dir / std::string(hook_name);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  auto text = read_text_file(file);
  if (!text) return false;
  return text->find(kPolicyHookMarker) != std::string::npos;
}

}  // namespace ostrel::desktop::commands::policy
