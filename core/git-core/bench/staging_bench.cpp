// Timing driver: hunk staging in a file of 1,000 hunks and GitStage of 10,000 paths, each next to
// the git command that does the same work on the same repository.
//   staging_bench [work-folder]
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "service/repository_service.h"
#include "context/context.h"
#include "staging/patch.h"
#include "staging/hunks.h"
#include "repo/registry.h"
#include "ostrel/common/testing/bench_timing.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;

using ostrel::testing::time_ms;

namespace {

// Runs one git command in `repo` and waits for it to end, so a timed call covers writing the input
// file, starting the process and the command itself. A failure ends the whole benchmark, since a
// figure from a failed command would mean nothing.
void git_child(const fs::path& repo, const std::vector<std::string>& args, const std::string& input = {}) {
  // Standard input comes from a file next to the repository; standard output is dropped.
  fs::path in = repo.parent_path() / "bench-input";
  // The temporary stream closes at the end of this statement, so the input is complete on disk
  // before the child opens it.
  std::ofstream(in, std::ios::binary) << input;
  // Text still buffered here would be copied by the fork and printed a second time when the child
  // reopens stdout.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>("git")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child leaves through _exit so that it doesn't run the parent's exit handlers or flush
    // its copied buffers; 127 reaches the parent as a failed status.
    if (chdir(repo.c_str()) != 0) _exit(127);
    if (!freopen(in.c_str(), "r", stdin)) _exit(127);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execvp("git", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "git %s failed\n", args.empty() ? "" : args[0].c_str());
    std::exit(1);
  }
}

// A file that can't be opened gives an empty string, not an error.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr int kRuns = 5;

// Both lists must hold at least one time, because the smallest element is dereferenced unchecked.
void report(const char* what, const std::vector<double>& ours, const std::vector<double>& git) {
  auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  std::printf("%-44s ours %8.1f ms   git %8.1f ms   (best of %d)\n", what, best(ours), best(git), kRuns);
}

}  // namespace

int main(int argc, char** argv) {
  // The git children inherit this environment. It keeps the machine's own git settings out of the
  // timings, and the identity below lets commit work without them.
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  setenv("GIT_AUTHOR_NAME", "Bench", 1);
  setenv("GIT_AUTHOR_EMAIL", "bench@example.com", 1);
  setenv("GIT_COMMITTER_NAME", "Bench", 1);
  setenv("GIT_COMMITTER_EMAIL", "bench@example.com", 1);
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "ostrel-staging-bench";
  // A work folder named on the command line is deleted with everything in it, here and again at
  // the end.
  fs::remove_all(root);
  fs::create_directories(root / "run");
  ServiceContext ctx;
  init_context(ctx, root / "run");
  service::RepositoryServiceImpl svc(ctx);

  // 1,000 hunks: every tenth line of 10,000 changes, leaving nine lines of context between.
  fs::path hunks = root / "hunks";
  fs::create_directories(hunks);
  git_child(hunks, {"init", "-q", "-b", "main"});
  std::string base, edited;
  for (int i = 0; i < 10000; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    base += line;
    edited += i % 10 == 5 ? "changed " + line : line;
  }
  std::ofstream(hunks / "big.txt", std::ios::binary) << base;
  git_child(hunks, {"add", "big.txt"});
  git_child(hunks, {"commit", "-qm", "base"});
  std::ofstream(hunks / "big.txt", std::ios::binary) << edited;
  const std::string id = repo::register_repo(ctx, hunks);
  // Saved while no hunk is staged. Without putting it back before a run, hunk 999 would already be
  // staged and the index would be out of range.
  const std::string clean_index = read_all(hunks / ".git" / "index");
  auto restore_index = [&] { std::ofstream(hunks / ".git" / "index", std::ios::binary) << clean_index; };

  std::string diff;
  if (!staging::diff_patch_for_hunk(ctx, hunks, "big.txt", false, &diff).ok()) return 1;
  std::string patch;
  // Cut once, outside the timed calls, so the plain git figure covers only the apply.
  if (!staging::extract_selected_hunk_patch_at(diff, 999, {}, &patch).ok()) return 1;
  std::vector<double> ours, git, git_both;
  for (int r = 0; r < kRuns; ++r) {
    restore_index();
    gitclient::v1::StageHunkRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_path("big.txt");
    req.set_hunk_index(999);
    gitclient::v1::StageHunkResponse resp;
    // The method is called directly on the service object, so no gRPC transport is in this figure.
    ours.push_back(time_ms([&] {
      if (!svc.GitStageHunk(nullptr, &req, &resp).ok()) std::exit(1);
    }));
    restore_index();
    git.push_back(time_ms([&] { git_child(hunks, {"apply", "--cached", "--whitespace=nowarn"}, patch); }));
    restore_index();
    git_both.push_back(time_ms([&] {
      git_child(hunks, {"diff", "--no-color", "-U3", "--", "big.txt"});
      git_child(hunks, {"apply", "--cached", "--whitespace=nowarn"}, patch);
    }));
  }
  report("GitStageHunk, last of 1,000 hunks", ours, git);
  report("  (git side: diff of the file + apply)", ours, git_both);
  std::vector<double> cut;
  for (int r = 0; r < kRuns; ++r)
    cut.push_back(time_ms([&] {
      std::string p;
      auto cut_ok = staging::extract_selected_change_patch_at(diff, 999, 0, staging::ChangeDirection::forward, {}, &p);
      if (!cut_ok) std::abort();
    }));
  std::printf("%-44s ours %8.3f ms   (patch cut alone, %zu-byte diff)\n", "change patch of hunk 999",
              *std::min_element(cut.begin(), cut.end()), diff.size());
  std::vector<double> diffs;
  for (int r = 0; r < 50; ++r)
    diffs.push_back(time_ms([&] {
      std::string d;
      if (!staging::diff_patch_for_hunk(ctx, hunks, "big.txt", false, &d).ok()) std::abort();
    }));
  std::printf("%-44s ours %8.3f ms   (the diff of the file alone, best of 50)\n", "diff of big.txt",
              *std::min_element(diffs.begin(), diffs.end()));

  // 10,000 new files in 100 folders.
  fs::path many = root / "many";
  fs::create_directories(many);
  git_child(many, {"init", "-q", "-b", "main"});
  // This first commit also creates the index file that is saved further down.
  std::ofstream(many / "README", std::ios::binary) << "x\n";
  git_child(many, {"add", "README"});
  git_child(many, {"commit", "-qm", "base"});
  std::vector<std::string> paths;
  std::string path_list;
  for (int d = 0; d < 100; ++d) {
    fs::create_directories(many / ("d" + std::to_string(d)));
    for (int f = 0; f < 100; ++f) {
      // For d = 3 and f = 7 this is "d3/f7.txt". The file holds its own path, so no two blobs are
      // equal.
      std::string rel = "d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt";
      std::ofstream(many / rel, std::ios::binary) << rel << "\n";
      paths.push_back(rel);
      path_list += rel + "\n";
    }
  }
  const std::string many_id = repo::register_repo(ctx, many);
  const std::string many_index = read_all(many / ".git" / "index");
  auto restore_many = [&] { std::ofstream(many / ".git" / "index", std::ios::binary) << many_index; };
  gitclient::v1::StageRequest sreq;
  sreq.mutable_repo_id()->set_value(many_id);
  for (const auto& p : paths) sreq.add_paths(p);
  // The hunk timings must go, or the minimum in the next report could come from them.
  ours.clear();
  git.clear();
  for (int r = 0; r < kRuns; ++r) {
    restore_many();
    gitclient::v1::StageResponse sresp;
    ours.push_back(time_ms([&] {
      if (!svc.GitStage(nullptr, &sreq, &sresp).ok()) std::exit(1);
    }));
    restore_many();
    // The "-" makes git read the newline-separated list from standard input, which names the same
    // paths as the request.
    git.push_back(time_ms([&] { git_child(many, {"add", "--pathspec-from-file=-"}, path_list); }));
  }
  report("GitStage of 10,000 new paths", ours, git);
  fs::remove_all(root);
  return 0;
}
