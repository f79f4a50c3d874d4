// The first entries of a listing read from the commit-graph, against `git rev-list --date-order
// --stdin` given the same tips: histories with equal and skewed clocks, criss-cross merges, an
// octopus, several roots and many tips of equal times; graphs with corrected dates, with levels
// only, and one older than the last commits; and where no graph can say, no answer.
#include "history/date_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "base/libgit2.h"
#include "tests/support/fixture.h"
#include "tests/support/branch_history.h"

namespace ostrel::git_core::history {
namespace {

using testing::BranchHistory;
using testing::git;
using testing::TempDir;

const auto kDateOrderEnv = testing::GitEnvironment().add();

// Lines merged back with equal clocks and clocks behind, criss-cross merges, an orphan line.
void graph_skewed_merges(BranchHistory& h) {
  long t = 1600000000;
  h.commit("main", {}, t);
  for (int round = 0; round < 6; ++round) {
    const std::string side = "side" + std::to_string(round);
    h.commit(side, {h.tip["main"]}, t += 10);
    for (int i = 0; i < 9; ++i) {
      h.commit("main", {h.tip["main"]}, t += 7);
      h.commit(side, {h.tip[side]}, round % 3 == 0 ? t : round % 3 == 1 ? t - 5000 : t + 3);
    }
    if (round % 2 == 0) h.commit("main", {h.tip["main"], h.tip[side]}, t += 11);
  }
  // Criss-cross: two lines each merging the other's previous tip.
  int a = h.commit("cross-a", {h.tip["main"]}, t);
  int b = h.commit("cross-b", {h.tip["main"]}, t);
  for (int i = 0; i < 5; ++i) {
    const int next_a = h.commit("cross-a", {a, b}, t + i);
    b = h.commit("cross-b", {b, a}, t + i);
    a = next_a;
  }
  const int root = h.commit("orphan", {}, t - 100000);
  for (int i = 0; i < 15; ++i) h.commit("orphan", {h.tip["orphan"]}, t + i);
  h.tag("start", root, true);
}

// Three roots joined by an octopus merge, then lines made in the same second.
void graph_octopus_and_ties(BranchHistory& h) {
  long t = 1650000000;
  for (const char* line : {"main", "b", "c"}) {
    h.commit(line, {}, t);
    for (int i = 0; i < 20; ++i) h.commit(line, {h.tip[line]}, t += 5);
  }
  h.commit("main", {h.tip["main"], h.tip["b"], h.tip["c"]}, t += 1);
  h.tag("joined", h.tip["main"], true);
  for (int i = 0; i < 30; ++i) {
    h.commit("topic", {h.tip["main"]}, t);
    h.commit("main", {h.tip["main"]}, t);
    h.commit("main", {h.tip["main"], h.tip["topic"]}, t);
    ++t;
  }
}

// Hundreds of branches, as pull requests leave them: at commits all down a long line, many of
// one time, some on commits that are parents of others' tips, some with commits of their own.
void graph_many_tips(BranchHistory& h) {
  long t = 1700000000;
  h.commit("main", {}, t);
  for (int i = 0; i < 400; ++i) h.commit("main", {h.tip["main"]}, t += (i % 4 == 0 ? 0 : 3));
  for (int i = 0; i < 600; ++i) {
    const int at = 1 + (i * 7919) % 400;
    const std::string name = "pr/" + std::to_string(i);
    if (i % 3 == 0) {
      h.reset("refs/heads/" + name, at);
    } else {
      h.commit(name, {at}, i % 5 == 0 ? 1700000500 : t - i);
    }
    if (i % 50 == 0) h.tag("v" + std::to_string(i), at, true);
  }
}

struct GraphCase {
  const char* name;
  std::function<void(BranchHistory&)> history;
  std::vector<std::string> graph;  // the `git commit-graph write` arguments; none: no graph
  bool commits_after_graph = false;
  std::vector<std::string> graph_after;  // written after those commits
};

// Every reference's object in git's order, HEAD, an id of nothing and a tree, as the listing's
// input holds them.
std::string graph_listing_tips(const std::filesystem::path& repo) {
  std::string tips = git(repo, {"for-each-ref", "--format=%(objectname)"});
  tips += git(repo, {"rev-parse", "HEAD"});
  tips += std::string(40, 'e') + "\n";
  tips += git(repo, {"rev-parse", "HEAD^{tree}"});
  return tips;
}

std::vector<std::string> rev_list_order(const std::filesystem::path& repo, const std::string& tips) {
  std::vector<std::string> out;
  std::istringstream lines(git(repo, {"rev-list", "--date-order", "--ignore-missing", "--stdin"}, tips));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

TEST(DateOrder, FirstEntriesAreGitsOrder) {
  testing::ServiceFixture service;
  const std::vector<std::string> corrected = {"commit-graph", "write", "--reachable"};
  const std::vector<std::string> levels = {"-c", "commitGraph.generationVersion=1", "commit-graph", "write",
                                           "--reachable"};
  const std::vector<std::string> split = {"commit-graph", "write", "--reachable", "--split=no-merge"};
  const std::vector<std::string> split_levels = {
      "-c", "commitGraph.generationVersion=1", "commit-graph", "write", "--reachable", "--split=no-merge"};
  const std::vector<GraphCase> cases = {
      {"skewed merges, a chain of two files", graph_skewed_merges, split, true, split},
      {"many tips, a chain whose newer file has levels only", graph_many_tips, split, true, split_levels},
      {"skewed merges", graph_skewed_merges, corrected, false, {}},
      {"skewed merges, levels", graph_skewed_merges, levels, false, {}},
      {"skewed merges, newer commits", graph_skewed_merges, corrected, true, {}},
      {"octopus and ties", graph_octopus_and_ties, corrected, false, {}},
      {"octopus and ties, levels, newer commits", graph_octopus_and_ties, levels, true, {}},
      {"many tips", graph_many_tips, corrected, false, {}},
      {"many tips, levels", graph_many_tips, levels, false, {}},
      {"many tips, newer commits", graph_many_tips, corrected, true, {}},
  };
  for (const GraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing::init_repo(dir.path);
    BranchHistory h;
    c.history(h);
    h.import(dir.path);
    git(dir.path, c.graph);
    if (c.commits_after_graph) {
      // Commits outside the graph, on top of lines inside it, some older than their parents.
      const std::string main = git(dir.path, {"rev-parse", "main"}).substr(0, 40);
      std::string text =
          "commit refs/heads/main\ncommitter C <c@example.com> 1500000000 +0000\ndata 2\nx\nfrom " + main +
          "\n\ncommit refs/heads/late\ncommitter C <c@example.com> 1900000000 +0000\ndata 2\ny\nfrom " + main + "\n\n";
      git(dir.path, {"fast-import", "--quiet"}, text);
      if (!c.graph_after.empty()) git(dir.path, c.graph_after);
    }
    const std::string tips = graph_listing_tips(dir.path);
    const std::vector<std::string> want = rev_list_order(dir.path, tips);
    auto repo = open_repository(dir.path);
    ASSERT_TRUE(repo.ok());
    for (auto [skip, count] : {std::pair<std::size_t, std::size_t>{0, 1}, {0, 100}, {37, 100}, {0, want.size() + 5}}) {
      auto got = first_in_date_order(service.ctx, repo->get(), tips, skip, count);
      ASSERT_TRUE(got.has_value()) << "skip " << skip;
      std::vector<std::string> expected(want.begin() + std::min(skip, want.size()),
                                        want.begin() + std::min(skip + count, want.size()));
      EXPECT_EQ(*got, expected) << "skip " << skip << " count " << count;
    }
  }
}

TEST(DateOrder, NoAnswerWhereTheGraphCannotSay) {
  testing::ServiceFixture service;
  TempDir dir;
  testing::init_repo(dir.path);
  BranchHistory h;
  graph_skewed_merges(h);
  h.import(dir.path);
  const std::string tips = graph_listing_tips(dir.path);
  auto repo = open_repository(dir.path);
  ASSERT_TRUE(repo.ok());
  EXPECT_FALSE(first_in_date_order(service.ctx, repo->get(), tips, 0, 100)) << "no graph";
  git(dir.path, {"commit-graph", "write", "--reachable"});
  ASSERT_TRUE(first_in_date_order(service.ctx, repo->get(), tips, 0, 100));
  // Each of these changes the parents git reads; a graph written before says nothing of it.
  const std::string head = git(dir.path, {"rev-parse", "HEAD"}).substr(0, 40);
  const std::string parent = git(dir.path, {"rev-parse", "HEAD~3"}).substr(0, 40);
  const std::filesystem::path git_dir = dir.path / ".git";
  for (const auto& [file, text] : std::vector<std::pair<std::string, std::string>>{
           {"info/grafts", head + " " + parent + "\n"}, {"shallow", parent + "\n"}}) {
    SCOPED_TRACE(file);
    testing::write(git_dir / file, text);
    EXPECT_FALSE(first_in_date_order(service.ctx, repo->get(), tips, 0, 100));
    std::filesystem::remove(git_dir / file);
  }
  git(dir.path, {"replace", "--graft", head, parent});
  EXPECT_FALSE(first_in_date_order(service.ctx, repo->get(), tips, 0, 100)) << "a replacement";
}

}  // namespace
}  // namespace ostrel::git_core::history
