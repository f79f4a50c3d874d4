// Radar entries for 200 temporary repositories against a shell loop running the same git
// commands. Plain timing driver: prints both times and their ratio.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "localgit/radar_entry.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"

namespace {

// Both sides go through the same number of repositories, so the two totals compare directly.
constexpr int kRepos = 200;

// Throws when the command exits with anything but 0, carrying git's error text. The timed shell
// loop uses it too, and that loop's status is the one of its last command.
void run(std::vector<std::string> argv, const std::filesystem::path& cwd = {}) {
  ostrel::ProcessRun process{std::move(argv), cwd, std::nullopt, std::nullopt};
  auto result = ostrel::run_process(process);
  if (result.exit_code != 0) throw std::runtime_error("setup failed: " + result.err);
}

// The commands an entry runs for an up-to-date clone with an upstream, as one shell loop.
constexpr const char* kShellLoop = R"(for r in "$@"; do
  g="git -c core.fsmonitor=false -c log.showSignature=false -c color.ui=never -c column.ui=never -C $r"
  $g rev-parse --show-toplevel >/dev/null
  $g status --porcelain=v1 -b >/dev/null
  $g rev-parse --abbrev-ref --symbolic-full-name @{u} >/dev/null
  $g rev-list --left-right --count HEAD...@{u} >/dev/null
  for m in MERGE_HEAD REBASE_HEAD CHERRY_PICK_HEAD REVERT_HEAD; do p=$($g rev-parse --git-path $m); test -e "$r/$p"; done
  $g rev-parse HEAD >/dev/null
  $g rev-parse --short HEAD >/dev/null
  $g log -1 --format=%ct >/dev/null
done)";

}  // namespace

int main() {
  ostrel::testing::TempDir dir;
  const auto origin = dir.path / "origin";
  run({"git", "init", "-q", "-b", "main", origin.string()});
  if (auto written = ostrel::write_file_atomic(origin / "a.txt", "a\n"); !written)
    throw std::runtime_error("setup failed: " + written.error().message);
  // The commit gives the clones a HEAD and a branch to follow. Name and email are passed on the
  // command line, so the run does not depend on the user's git configuration.
  run({"git", "-c", "user.name=b", "-c", "user.email=b@e", "commit", "-q", "--allow-empty", "-m", "base"}, origin);
  std::vector<std::filesystem::path> repos;
  for (int i = 0; i < kRepos; ++i) {
    repos.push_back(dir.path / ("r" + std::to_string(i)));
    run({"git", "clone", "-q", "file://" + origin.string(), repos.back().string()});
  }
  // Stops git status from rewriting the index, so the entries timed first do not leave altered
  // repositories to the shell loop.
  setenv("GIT_OPTIONAL_LOCKS", "0", 1);

  auto start = std::chrono::steady_clock::now();
  // One repository after the other, as in the shell loop; the entry itself is dropped, only its
  // time counts.
  for (const auto& repo : repos)
    (void)ostrel::mcp_sidecar::localgit::fleet_radar_entry({repo, std::nullopt, std::nullopt});
  const double entries_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  // The second "sh" is $0, so "$@" holds the repositories alone. The list is built before the
  // clock is started again.
  std::vector<std::string> argv = {"sh", "-c", kShellLoop, "sh"};
  for (const auto& repo : repos) argv.push_back(repo.string());
  start = std::chrono::steady_clock::now();
  run(argv);
  const double shell_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  // A ratio below 1 means that the entries took less time than the shell loop.
  std::cout << "radar entries: " << kRepos << " repositories in " << entries_ms << " ms\n"
            << "shell loop:    " << kRepos << " repositories in " << shell_ms << " ms\n"
            << "ratio: " << entries_ms / shell_ms << "x\n";
  return 0;
}
