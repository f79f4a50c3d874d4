// Timing driver (not a test): GlobalSearch against git on the same repository, same run, medians
// of alternating runs. A path query against `git ls-files | grep -i`, a commit query against
// `git log -i --grep`, the first (cold) call of each apart; then the service's resident memory.
//   search_bench <repository>   (e.g. one made by make_large_repo.py beside this file)
//   search_bench [commits=100000]  (makes a repository of that many commits first)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/git/handles.h"
#include "query/global_search.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Exits only when the command cannot be started; a failing exit code is left to the caller. grep
// needs this, as it ends with 1 when nothing matches.
ostrel::ProcessResult run(const fs::path& dir, std::vector<std::string> argv, std::optional<std::string> input = {}) {
  auto r = ostrel::run_process({std::move(argv), dir, std::nullopt, std::move(input)});
  if (!r.started) {
    std::fprintf(stderr, "could not start a command\n");
    std::exit(1);
  }
  return r;
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value. An odd count
// gives the true middle, index 10 of 21 or 3 of 7; an even count would give the upper of the two
// middle values.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// "VmRSS" (all), "RssAnon" (heap) or "RssFile" (mapped files) of this process, in kB.
long rss_kb(const std::string& field = "VmRSS") {
  // Linux provides this file; where it or the wanted field is missing, the result is 0.
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// Feeds all commits to git fast-import as one stream, which avoids a git process for each. A
// commit without a from line follows the branch's current tip, so the history is one straight
// line. Each commit writes one file, and i % 1000 keeps the tree at 1000 files at most: with
// 100000 commits each file is written 100 times.
void make_history(const fs::path& repo, int commits) {
  fs::create_directories(repo);
  run(repo, {"git", "init", "-q"});
  std::string stream;
  for (int i = 0; i < commits; ++i) {
    // Only the oldest commit holds the searched text, so a walk from the newest commit meets it
    // last.
    std::string msg = i == 0 ? "late needle commit" : "change " + std::to_string(i);
    std::string content = std::to_string(i);
    // fast-import reads exactly as many bytes as data announces, so both counts are taken from the
    // strings themselves. The commit time grows by one second each, which keeps date order equal
    // to commit order.
    stream += "commit refs/heads/main\ncommitter B <b@b> " + std::to_string(1000000 + i) + " +0000\ndata " +
              std::to_string(msg.size()) + "\n" + msg + "\nM 644 inline f" + std::to_string(i % 1000) + ".txt\ndata " +
              std::to_string(content.size()) + "\n" + content + "\n";
  }
  run(repo, {"git", "fast-import", "--quiet"}, stream);
  // fast-import fills neither the index nor the working tree; without this checkout git ls-files
  // would have nothing to list.
  run(repo, {"git", "checkout", "-q", "main"});
}

}  // namespace

int main(int argc, char** argv) {
  ostrel::testing::TempDir tmp;
  fs::path repo;
  std::string path_query = "mailsplit", commit_query = "quirky needle";
  // An argument that names an existing directory is the repository to measure; anything else is
  // read as a commit count.
  if (argc > 1 && fs::is_directory(argv[1])) {
    repo = fs::canonical(argv[1]);
  } else {
    repo = tmp.path / "repo";
    make_history(repo, argc > 1 ? std::atoi(argv[1]) : 100000);
    path_query = "f999.txt";
    commit_query = "late needle";
  }
  ::setenv("OSTREL_RUN_DIR", (tmp.path / "run").c_str(), 1);
  fs::create_directories(tmp.path / "run" / "repos");
  // The file name carries the id b that the search requests set. The temporary stream closes at
  // the end of the statement, so the path is written before the first search.
  std::ofstream(tmp.path / "run" / "repos" / "b.path") << repo.string();
  ostrel::git::ensure_libgit2();
  // 16 << 20 is 16777216 bytes. The cast matters: a variadic call would otherwise pass an int
  // where libgit2 reads an ssize_t.
  git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, static_cast<ssize_t>(16) << 20);  // as the service sets it
  long rss_start = rss_kb();

  ostrel::search::query::WarmIndexes warm(ostrel::real_time());
  auto search = [&](const std::string& q, std::size_t* count) {
    gitclient::v1::SearchRequest req;
    req.mutable_repo_id()->set_value("b");
    req.set_query(q);
    auto t = Clock::now();
    auto got = ostrel::search::query::global_search(req, warm);
    double ms = ms_since(t);
    if (!got.ok()) {
      std::fprintf(stderr, "search failed: %s\n", got.error().message.c_str());
      std::exit(1);
    }
    *count = got->size();
    return ms;
  };
  auto git_paths = [&](const std::string& q) {
    auto t = Clock::now();
    auto files = run(repo, {"git", "ls-files"});
    run(repo, {"grep", "-i", "-F", q}, files.out);
    return ms_since(t);
  };
  auto git_commits = [&](const std::string& q) {
    auto t = Clock::now();
    run(repo, {"git", "log", "-i", "-F", "--grep=" + q, "--format=%H"});
    return ms_since(t);
  };

  std::size_t n = 0;
  // Has to be the first search on warm, or the figure would not be a cold one.
  double cold = search(path_query, &n);
  std::printf(
      "first search (lists the paths and walks the commits): %.1f ms; git ls-files | grep %.1f ms, git log "
      "--grep %.1f ms\n",
      cold, git_paths(path_query), git_commits(commit_query));
  const int runs = 21;
  for (bool paths : {true, false}) {
    const std::string& q = paths ? path_query : commit_query;
    std::vector<double> ours, theirs;
    // Taking turns lets a change in the machine's load fall on both sides alike.
    for (int i = 0; i < runs; ++i) {
      ours.push_back(search(q, &n));
      theirs.push_back(paths ? git_paths(q) : git_commits(q));
    }
    std::printf("%s query \"%s\": %zu results, median of %d: ours %.1f ms, %s %.1f ms, ratio %.2f (target <= 1)\n",
                paths ? "path" : "commit", q.c_str(), n, runs, median(ours),
                paths ? "git ls-files | grep" : "git log --grep", median(theirs), median(ours) / median(theirs));
  }
  // 1 + 2 * 21 makes 43 searches: the cold one and two rounds of 21.
  std::printf(
      "resident memory: %ld kB before the first search, %ld kB (heap %ld kB, mapped files %ld kB) after %d "
      "searches; warm index data %zu kB\n",
      rss_start, rss_kb(), rss_kb("RssAnon"), rss_kb("RssFile"), 1 + 2 * runs, warm.bytes() / 1024);
  {
    // The commit list of a first search, built afresh again and again, against git log --grep,
    // alternating: on a loaded machine one cold figure alone says little.
    auto opened = ostrel::git::open_repository(repo);
    git_oid head;
    git_reference_name_to_id(&head, opened->get(), "HEAD");
    std::vector<double> ours, theirs;
    for (int i = 0; i < 7; ++i) {
      auto t = Clock::now();
      // Builds straight from the repository and not through warm, so each round pays the full
      // cost.
      auto walked = ostrel::search::commits::CommitIndex::build(opened->get(), &head);
      ours.push_back(ms_since(t));
      theirs.push_back(git_commits(commit_query));
    }
    std::printf("commit list built afresh, median of 7: %.1f ms; git log --grep %.1f ms, ratio %.2f (target <= 1)\n",
                median(ours), median(theirs), median(ours) / median(theirs));
  }
  {
    // The two builds of a first search, apart.
    auto t = Clock::now();
    auto gitdir = repo / ".git";
    auto listed = ostrel::search::paths::PathIndex::build(repo, gitdir, gitdir, ostrel::real_time());
    double list_ms = ms_since(t);
    auto opened = ostrel::git::open_repository(repo);
    git_oid head;
    git_reference_name_to_id(&head, opened->get(), "HEAD");
    // Restarted here so that opening the repository and resolving HEAD do not count towards the
    // walk.
    t = Clock::now();
    auto walked = ostrel::search::commits::CommitIndex::build(opened->get(), &head);
    double walk_ms = ms_since(t);
    t = Clock::now();
    // Lists tracked and untracked files without the ignored ones; only the time is kept.
    run(repo, {"git", "ls-files", "-co", "--exclude-standard"});
    double git_list_ms = ms_since(t);
    // A build that failed is shown with a count of 0, so check the counts before trusting the
    // times.
    std::printf(
        "path listing: %zu paths in %.1f ms (git ls-files -co --exclude-standard %.1f ms); commit list: %zu "
        "commits in %.1f ms\n",
        listed.ok() ? listed->size() : 0, list_ms, git_list_ms, walked.ok() ? walked->size() : 0, walk_ms);
  }
  return 0;
}
