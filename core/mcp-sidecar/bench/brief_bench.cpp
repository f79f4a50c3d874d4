// repo.brief on a generated repository (50,000 files, 20,000 commits by default) against a shell
// script running the same git commands with the same options. Plain timing driver: medians of
// several runs and the difference the target allows (1.1x plus 5 ms).
//   mcp_sidecar_brief_bench [files=50000] [commits=20000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "localgit/read_tools.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "tools/catalogue.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::median_ms;

namespace {

constexpr int kRuns = 15;

// Ends the whole program when the command fails, so a broken step is never timed. The shell script
// goes through here as well; its closing "exit 0" matters because the symbolic-ref before it fails
// in a repository without an origin.
std::string run(std::vector<std::string> argv, const std::filesystem::path& cwd = {},
                std::optional<std::string> input = {}) {
  ostrel::ProcessRun process{std::move(argv), cwd, std::nullopt, std::move(input)};
  auto result = ostrel::run_process(process);
  if (result.exit_code != 0) {
    std::fprintf(stderr, "setup failed: %s\n", result.err.c_str());
    std::exit(1);
  }
  return result.out;
}

// Builds the input of git fast-import in memory, which avoids starting git for each commit. The
// byte count after "data" has to be exact, or the rest of the stream is misread: "files\n" is
// announced as 6.
std::string import_stream(int files, int commits) {
  std::string s;
  auto header = [&](int i, const std::string& msg) {
    // Each commit is dated one second after the one before it, so the history has a definite order
    // by date.
    s += "commit refs/heads/main\nauthor Bench <b@example.com> " + std::to_string(1500000000 + i) +
         " +0000\ncommitter Bench <b@example.com> " + std::to_string(1500000000 + i) + " +0000\ndata " +
         std::to_string(msg.size()) + "\n" + msg;
  };
  header(0, "files\n");
  // The first commit holds all files, spread over at most 100 directories: file 12345 is
  // d45/f12345.txt.
  for (int f = 0; f < files; ++f) {
    std::string body = "file " + std::to_string(f) + "\n";
    s += "M 100644 inline d" + std::to_string(f % 100) + "/f" + std::to_string(f) + ".txt\ndata " +
         std::to_string(body.size()) + "\n" + body;
  }
  s += "\n";
  for (int i = 1; i < commits; ++i) {
    header(i, (i % 3 == 0 ? "fix: change " : "change ") + std::to_string(i) + "\n");
    // Each later commit rewrites one file, starting over after the last: with 50,000 files, commit
    // 50,003 touches file 3. The loop starts at 1 because the commit above is one of the
    // `commits`.
    int f = i % files;
    std::string body = "file " + std::to_string(f) + " v" + std::to_string(i) + "\n";
    s += "M 100644 inline d" + std::to_string(f % 100) + "/f" + std::to_string(f) + ".txt\ndata " +
         std::to_string(body.size()) + "\n" + body + "\n";
  }
  return s;
}

// The tool's git commands in its order: the repository check, the filter listing that precedes
// status, status, then the brief's reads.
constexpr const char* kScript = R"(r="$1"
g="git -c log.showSignature=false -c color.ui=never -c column.ui=never -C $r"
$g rev-parse --show-toplevel >/dev/null
$g config --name-only --get-regexp '^filter\.' >/dev/null
$g status --porcelain=v1 -b >/dev/null
$g rev-parse --short HEAD >/dev/null
$g rev-parse --git-dir >/dev/null
$g stash list --format=%H >/dev/null
$g submodule status --recursive >/dev/null
$g log --pretty=format:%h%x1f%s -n10 >/dev/null
$g log --pretty=format:%s -n50 >/dev/null
$g symbolic-ref --short refs/remotes/origin/HEAD >/dev/null 2>&1
exit 0)";

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int commits = argc > 2 ? std::atoi(argv[2]) : 20000;
  ostrel::testing::TempDir dir;
  const auto repo = dir.path / "r";
  run({"git", "init", "-q", "-b", "main", repo.string()});
  run({"git", "fast-import", "--quiet"}, repo, import_stream(files, commits));
  // fast-import writes objects and refs only; this fills the index and the work tree.
  run({"git", "checkout", "-q", "-f", "main"}, repo);
  run({"git", "status", "-s"}, repo);  // index stat data fresh for both sides
  // Done after the index was refreshed, so that status has a real change to find in both
  // measurements.
  if (!ostrel::write_file_atomic(repo / "d1" / "f1.txt", "edited\n")) std::exit(1);
  // Keeps git status from writing a refreshed index back, so a run does not change what the next
  // one meets. It is set only now because the status call above has to write the index.
  setenv("GIT_OPTIONAL_LOCKS", "0", 1);

  const auto kind = *ostrel::mcp_sidecar::tools::tool_from_name("repo.brief");
  const nlohmann::json args = {{"repoPath", repo.string()}};
  const double tool = median_ms(kRuns, [&] {
    // A failed call ends the program, since an early error would otherwise count as a fast run.
    auto outcome = ostrel::mcp_sidecar::localgit::local_tool_payload(kind, args, repo.string());
    if (!std::holds_alternative<nlohmann::json>(outcome)) {
      std::fprintf(stderr, "repo.brief failed\n");
      std::exit(1);
    }
  });
  // The second "sh" becomes $0, which makes the repository $1. The time includes starting the
  // shell.
  const double script = median_ms(kRuns, [&] { run({"sh", "-c", kScript, "sh", repo.string()}); });
  // A script median of 40 ms allows the tool 40 * 1.1 + 5 = 49 ms. The target is only printed;
  // missing it does not change the exit status.
  std::printf(
      "repo.brief (%d files, %d commits): tool %.1f ms  script %.1f ms  ratio %.2fx  "
      "(target <= 1.1x + 5 ms = %.1f ms)\n",
      files, commits, tool, script, tool / script, script * 1.1 + 5);
  return 0;
}
