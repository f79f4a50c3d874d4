// The views a user lives in, through the harness against git on the same repository, medians:
//  1. history: 1,000 and 10,000 commits of a 100,000-commit repository (pages of at most 1,000),
//     against one `git log -n N` with the same fields. The harness time ends when each page's
//     answer line has arrived, which is what the window hands its page (whose JSON.parse is the
//     browser's); the figure with this client's own parse of every page into a tree, which the
//     row once was, is printed beside it;
//  2. status: a 100,000-file tree with 1,000 edited files, against `git status --porcelain=v2 -z`;
//  3. staging: one hunk of a file with 1,000 hunks by `rpc_stage_hunk`, against `git apply --cached`
//     of the same one-hunk patch.
// Run from the build tree with the programs' paths in the environment, as the tests get them:
//   OSTREL_REAL_GATEWAY_BIN=... OSTREL_GIT_CORE_BIN=... OSTREL_DIFF_ENGINE_BIN=... OSTREL_CRED_BIN=...
//   OSTREL_FAKE_BACKEND_BIN=... APP_HARNESS=.../ostrel-app-harness app_views_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "support/session.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

using namespace ostrel::desktop;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// `count` linear commits, each changing one small file, written by fast-import.
std::string commits_stream(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) {
    std::string content = "commit " + std::to_string(i) + "\n";
    s += "commit refs/heads/main\nmark :" + std::to_string(i) + "\n";
    s += "committer Bench <bench@example.com> " + std::to_string(1700000000 + i) + " +0000\n";
    std::string message = "change " + std::to_string(i) + "\n";
    s += "data " + std::to_string(message.size()) + "\n" + message;
    if (i > 1) s += "from :" + std::to_string(i - 1) + "\n";
    s +=
        "M 100644 inline f" + std::to_string(i % 100) + ".txt\ndata " + std::to_string(content.size()) + "\n" + content;
  }
  return s;
}

// One commit holding `files` files in folders of 20.
std::string tree_stream(int files) {
  std::string s = "commit refs/heads/main\ncommitter Bench <bench@example.com> 1700000000 +0000\ndata 5\ntree\n";
  for (int i = 0; i < files; ++i) {
    std::string content = "file " + std::to_string(i) + "\n";
    s += "M 100644 inline d" + std::to_string(i / 20) + "/f" + std::to_string(i) + ".txt\ndata " +
         std::to_string(content.size()) + "\n" + content;
  }
  return s;
}

int history_bench(test::Session& s) {
  constexpr int kRuns = 5;
  auto repo = s.fresh_dir("bench-history");
  s.git(repo, {"init", "-q", "-b", "main"});
  s.git(repo, {"fast-import", "--quiet"}, commits_stream(100000));
  s.git(repo, {"reset", "-q", "--hard", "main"});
  std::string id = s.open(repo);
  // Opening writes the commit-graph in the background, once per repository; without it git reads
  // every commit before the first entry of a listing in the history's order. The timing starts
  // once it is there, as it is on every later visit.
  const fs::path graph = repo / ".git" / "objects" / "info" / "commit-graph";
  for (int i = 0; i < 600 && !fs::exists(graph); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!fs::exists(graph)) {
    std::cerr << "history: no commit-graph after a minute\n";
    return 1;
  }
  for (int want : {1000, 10000}) {
    // `ours` ends when the last page's answer line has arrived, as the window hands it to the
    // page; `parsed` adds this client's own reading of every page's JSON into a tree.
    std::vector<double> ours, parsed, theirs;
    for (int run = 0; run < kRuns; ++run) {
      auto t = Clock::now();
      double parsing = 0;
      int got = 0;
      std::string token;
      while (got < want) {
        commands::Json args{{"repoId", id}, {"limit", std::min(1000, want - got)}};
        if (!token.empty()) args["pageToken"] = token;
        auto line = s.call_line("rpc_history_fetch_page", args);
        auto read = Clock::now();
        test::Reply r = line ? test::Session::reply_of(*line) : test::Reply{nullptr, "no answer", "", "", ""};
        parsing += ms_since(read);
        if (!r.ok() || r.result.empty()) {
          std::cerr << "history: " << (r.ok() ? "empty page" : *r.error) << "\n";
          return 1;
        }
        got += static_cast<int>(r.result.size());
        // The page goes on from the last entry's own token, as the history view does: the listing
        // left resting there. "<commit>^" would begin a new listing, and the whole history walk
        // that the listing's order needs, on every page.
        const auto& next = r.result.back()["page_token"];
        if (!next.is_string()) {
          std::cerr << "history: a page's last entry has no page token\n";
          return 1;
        }
        token = next.get<std::string>();
      }
      double total = ms_since(t);
      ours.push_back(total - parsing);
      parsed.push_back(total);
      t = Clock::now();
      s.git(repo, {"log", "-n", std::to_string(want), "--format=%H%x00%P%x00%an%x00%at%x00%s"});
      theirs.push_back(ms_since(t));
    }
    std::printf(
        "history, %d commits: harness %.1f ms, git log %.1f ms, ratio %.2f (with this client's JSON parse %.1f ms, "
        "ratio %.2f)\n",
        want, median(ours), median(theirs), median(ours) / median(theirs), median(parsed),
        median(parsed) / median(theirs));
  }
  return 0;
}

int status_bench(test::Session& s) {
  constexpr int kRuns = 5;
  auto repo = s.fresh_dir("bench-status");
  s.git(repo, {"init", "-q", "-b", "main"});
  s.git(repo, {"fast-import", "--quiet"}, tree_stream(100000));
  s.git(repo, {"reset", "-q", "--hard", "main"});
  for (int i = 0; i < 100000; i += 100)
    std::ofstream(repo / ("d" + std::to_string(i / 20)) / ("f" + std::to_string(i) + ".txt"), std::ios::app)
        << "edit\n";
  std::string id = s.open(repo);
  std::vector<double> ours, theirs;
  std::size_t listed = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto t = Clock::now();
    test::Reply r = s.call("rpc_repo_get_status", commands::Json{{"repoId", id}});
    ours.push_back(ms_since(t));
    if (!r.ok()) {
      std::cerr << "status: " << *r.error << "\n";
      return 1;
    }
    listed = r.result.contains("changes") ? r.result["changes"].size() : 0;
    t = Clock::now();
    s.git(repo, {"status", "--porcelain=v2", "-z"});
    theirs.push_back(ms_since(t));
  }
  std::printf("status, 100000 files, 1000 edited (%zu listed): harness %.1f ms, git status %.1f ms, ratio %.2f\n",
              listed, median(ours), median(theirs), median(ours) / median(theirs));
  return 0;
}

int staging_bench(test::Session& s) {
  constexpr int kRuns = 5, kHunks = 1000, kPicked = 500;
  auto repo = s.fresh_dir("bench-staging");
  s.git(repo, {"init", "-q", "-b", "main"});
  std::string original, edited;
  for (int i = 0; i < kHunks * 10; ++i) {
    original += "line " + std::to_string(i) + "\n";
    // Every tenth line changes: nine unchanged lines between two edits keep their hunks apart.
    edited += (i % 10 == 5 ? "edited " : "line ") + std::to_string(i) + "\n";
  }
  std::ofstream(repo / "f.txt", std::ios::binary) << original;
  s.git(repo, {"add", "f.txt"});
  s.git(repo, {"commit", "-q", "-m", "base"});
  std::ofstream(repo / "f.txt", std::ios::binary | std::ios::trunc) << edited;
  std::string id = s.open(repo);

  // The picked hunk as a patch of its own: the file header, then that hunk alone.
  std::string diff = s.git(repo, {"diff", "--no-color", "--no-ext-diff", "-U3", "--", "f.txt"});
  std::vector<std::size_t> starts;
  for (std::size_t at = diff.find("\n@@"); at != std::string::npos; at = diff.find("\n@@", at + 1))
    starts.push_back(at + 1);
  if (starts.size() != kHunks) {
    std::cerr << "staging: " << starts.size() << " hunks, expected " << kHunks << "\n";
    return 1;
  }
  std::size_t end = kPicked + 1 < kHunks ? starts[kPicked + 1] : diff.size();
  std::string patch = diff.substr(0, starts[0]) + diff.substr(starts[kPicked], end - starts[kPicked]);

  std::vector<double> ours, theirs;
  for (int run = 0; run < kRuns; ++run) {
    auto t = Clock::now();
    test::Reply r = s.call("rpc_stage_hunk", commands::Json{{"repoId", id}, {"path", "f.txt"}, {"hunkIndex", kPicked}});
    ours.push_back(ms_since(t));
    if (!r.ok()) {
      std::cerr << "staging: " << *r.error << "\n";
      return 1;
    }
    std::string staged = s.git(repo, {"diff", "--cached", "--no-color", "--no-ext-diff", "-U3"});
    s.git(repo, {"reset", "-q"});
    t = Clock::now();
    s.git(repo, {"apply", "--cached", "-"}, patch);
    theirs.push_back(ms_since(t));
    // Both must have staged the same change, or the figures compare different work.
    if (s.git(repo, {"diff", "--cached", "--no-color", "--no-ext-diff", "-U3"}) != staged) {
      std::cerr << "staging: rpc_stage_hunk and git apply --cached staged different changes\n";
      return 1;
    }
    s.git(repo, {"reset", "-q"});
  }
  std::printf("staging, hunk %d of %d: harness %.1f ms, git apply --cached %.1f ms, ratio %.2f\n", kPicked, kHunks,
              median(ours), median(theirs), median(ours) / median(theirs));
  return 0;
}

}  // namespace

// An argument "history", "status" or "staging" runs that case alone.
int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  test::Session s;
  if (only.empty() || only == "history")
    if (int rc = history_bench(s)) return rc;
  if (only.empty() || only == "status")
    if (int rc = status_bench(s)) return rc;
  if (only.empty() || only == "staging") return staging_bench(s);
  return 0;
}
