// Listings paged with the token each entry carries, against `git log` of the whole listing: a
// table of histories (merges with skewed and equal clocks, several roots, tags, a long line) and
// of listings (all references, HEAD, a branch, a tag, a range, a start commit, a start time), a
// listing whose kept walk was let go, and an outside commit between two pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <sstream>

#include "context/context.h"
#include "base/libgit2.h"
#include "history/branch_index.h"
#include "history/caches.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "history/walks.h"
#include "repo/registry.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/wait.h"
#include "tests/support/fixture.h"
#include "tests/support/git_on_path.h"
#include "tests/support/branch_history.h"

namespace ostrel::git_core::history {
namespace {

using gitclient::v1::HistoryEntry;
using testing::BranchHistory;
using testing::git;
using testing::GitOnPath;
using testing::init_repo;
using testing::TempDir;

const auto kWalkEnv = testing::GitEnvironment().add();

// Lines merged back with equal clocks and with clocks behind, lines never merged, an orphan line.
void merges_and_skew(BranchHistory& s) {
  long t = 1600000000;
  s.commit("main", {}, t);
  for (int round = 0; round < 6; ++round) {
    std::string side = "side" + std::to_string(round);
    s.commit(side, {s.tip["main"]}, t += 10);
    for (int i = 0; i < 9; ++i) {
      s.commit("main", {s.tip["main"]}, t += 7);
      s.commit(side, {s.tip[side]}, round % 3 == 0 ? t : round % 3 == 1 ? t - 5000 : t + 3);
    }
    if (round % 2 == 0) s.commit("main", {s.tip["main"], s.tip[side]}, t += 11);
  }
  int root = s.commit("orphan", {}, t - 100000);
  for (int i = 0; i < 15; ++i) s.commit("orphan", {s.tip["orphan"]}, t + i);
  s.tag("mid", s.tip["main"] - 30, false);
  s.tag("start", root, true);
}

// Three roots joined by an octopus merge, then merges of lines made in the same second.
void several_roots(BranchHistory& s) {
  long t = 1650000000;
  for (const char* line : {"main", "b", "c"}) {
    s.commit(line, {}, t);
    for (int i = 0; i < 20; ++i) s.commit(line, {s.tip[line]}, t += 5);
  }
  s.commit("main", {s.tip["main"], s.tip["b"], s.tip["c"]}, t += 1);
  s.tag("joined", s.tip["main"], true);
  for (int i = 0; i < 30; ++i) {
    s.commit("topic", {s.tip["main"]}, t);
    s.commit("main", {s.tip["main"]}, t);
    s.commit("main", {s.tip["main"], s.tip["topic"]}, t);
    ++t;
  }
  s.tag("mid", s.tip["main"] - 40, false);
}

// One long line with a tag every 500 commits.
void long_line(BranchHistory& s) {
  for (int i = 0; i < 2500; ++i) {
    s.commit("main", i ? std::vector<int>{s.tip["main"]} : std::vector<int>{}, 1600000000 + i);
    if (i % 500 == 250) s.tag("t" + std::to_string(i), s.tip["main"], false);
  }
  s.tag("mid", s.tip["main"] - 1200, false);
}

// Hundreds of branches, more than git is given a first page's tips for, as pull requests leave
// them: on commits all down a long line, many at one time, some with commits of their own.
void pull_requests(BranchHistory& s) {
  long t = 1700000000;
  s.commit("main", {}, t);
  for (int i = 0; i < 300; ++i) s.commit("main", {s.tip["main"]}, t += (i % 4 == 0 ? 0 : 3));
  for (int i = 0; i < 900; ++i) {
    const int at = 1 + (i * 7919) % 300;
    const std::string name = "pr/" + std::to_string(i);
    if (i % 3 == 0) s.reset("refs/heads/" + name, at);
    else s.commit(name, {at}, i % 5 == 0 ? 1700000500 : t - i);
  }
  s.tag("mid", 150, true);
}

struct WalkService : testing::ServiceFixture {
  std::string add(const std::filesystem::path& repo) { return repo::register_repo(ctx, repo); }

  Result<std::vector<HistoryEntry>> page(const std::filesystem::path& path, const std::string& id, uint32_t limit,
                                         const std::string& token, const std::string& revision) {
    auto repo = open_repository(path);
    EXPECT_TRUE(repo.ok());
    EXPECT_EQ(BranchSequencer::ensure_current(ctx, repo->get(), id), 0);
    return collect_history_entries(ctx, repo->get(), id, history_page_size(limit), token, revision);
  }

  // Every page of a listing, each asked with the token of the last entry before it.
  std::vector<std::string> listing(const std::filesystem::path& path, const std::string& id, uint32_t limit,
                                   const std::string& start, const std::string& revision, std::size_t most = 100000) {
    std::vector<std::string> lines;
    std::string token = start;
    while (lines.size() < most) {
      auto entries = page(path, id, limit, token, revision);
      if (!entries) {
        ADD_FAILURE() << entries.error().message;
        break;
      }
      for (const auto& e : *entries) lines.push_back(line_of(e));
      if (entries->size() < limit) break;
      token = entries->back().page_token();
    }
    return lines;
  }

  static std::string line_of(const HistoryEntry& e) {
    std::string line = e.commit_id();
    for (const auto& p : e.parents()) line += " " + p;
    return line;
  }
};

// Where two listings part (for the failure message).
std::string parting(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::string out = "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                    ", first difference at " + std::to_string(i);
  for (std::size_t k = i; k < i + 3; ++k)
    out += "\n  " + (k < a.size() ? a[k] : std::string("-")) + " | " + (k < b.size() ? b[k] : std::string("-"));
  return out;
}

// True when every commit of the listing ("id parents" lines) comes before each of its parents.
bool children_come_first(const std::vector<std::string>& lines) {
  std::map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < lines.size(); ++i) place[lines[i].substr(0, 40)] = i;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t p = 41; p + 40 <= lines[i].size(); p += 41)
      if (auto it = place.find(lines[i].substr(p, 40)); it != place.end() && it->second < i) return false;
  return true;
}

// git's listing in the order the history shows (`plain`: git's default walk instead).
std::vector<std::string> git_listing(const std::filesystem::path& repo, std::vector<std::string> args,
                                     bool plain = false) {
  args.insert(args.begin(), {"log", "--format=%H %P"});
  if (!plain) args.insert(args.begin() + 2, "--date-order");
  std::vector<std::string> lines;
  std::istringstream in(git(repo, args));
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with(' ')) line.pop_back();  // a root commit: no parents after the space
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

struct Listing {
  std::string start, revision;   // as the page request carries them
  std::vector<std::string> git;  // the same listing as git's arguments
};

std::vector<Listing> listings_of(const std::filesystem::path& repo, const std::string& branch) {
  // A merge to start from, or a commit deep in a history without merges.
  std::string merge = git(repo, {"rev-list", "--merges", "-n1", "main"});
  if (merge.size() < 40) merge = git(repo, {"rev-parse", "main~100"});
  merge = merge.substr(0, 40);
  // A time halfway down HEAD's history.
  std::istringstream times(git(repo, {"log", "--format=%ct", "HEAD"}));
  std::vector<std::string> all;
  for (std::string t; std::getline(times, t);) all.push_back(t);
  std::string since = all[all.size() / 2];
  return {
      {"", "ALL", {"--all"}},
      {"", "", {"HEAD"}},
      {"", branch, {branch}},
      {"", "mid", {"mid"}},
      {"", "mid..main", {"mid..main"}},
      {merge, "ALL", {merge}},
      {"ts:" + since, "ALL", {"--since=@" + since}},
  };
}

// A repository at `repo` holding the history `build` writes, in one import.
void import_history(const std::filesystem::path& repo, void (*build)(BranchHistory&)) {
  init_repo(repo);
  BranchHistory stream;
  build(stream);
  stream.import(repo);
}

TEST(HistoryWalk, PagedListingsEqualGitLogOnATableOfHistories) {
  struct History {
    const char* name;
    void (*build)(BranchHistory&);
    std::string branch;
    bool graph = false;  // a commit-graph written after the import
  };
  const History histories[] = {
      {"merges-and-skew", merges_and_skew, "side3"},
      {"several-roots", several_roots, "topic"},
      {"long-line", long_line, "main"},
      {"pull-requests", pull_requests, "pr/7"},
      {"pull-requests-graph", pull_requests, "pr/7", true},
  };
  TempDir dir;
  WalkService s;
  for (const auto& h : histories) {
    auto repo = dir.path / h.name;
    import_history(repo, h.build);
    if (h.graph) git(repo, {"commit-graph", "write", "--reachable"});
    std::string id = s.add(repo);
    for (const auto& l : listings_of(repo, h.branch)) {
      auto expected = git_listing(repo, l.git);
      ASSERT_FALSE(expected.empty()) << h.name << " " << l.git[0];
      for (uint32_t limit : {1u, 7u, 100u}) {
        if (limit == 1 && expected.size() > 400) continue;  // a page per entry adds nothing here
        auto shown = s.listing(repo, id, limit, l.start, l.revision);
        EXPECT_EQ(shown, expected) << h.name << " " << l.git[0] << " pages of " << limit;
        EXPECT_TRUE(children_come_first(shown)) << h.name << " " << l.git[0];
      }
    }
  }
  // Each listing is kept as its order alone, within the bound.
  EXPECT_LE(history_caches(s.ctx).walks.size(), HistoryWalks::kLimit);
}

TEST(HistoryWalk, ChildrenComeBeforeTheirParentsWhenClocksTie) {
  // Lines made in the same second: a branch at a parent whose child another branch holds, a
  // merge of a line made in the same second, and a line whose clock runs behind its parent's.
  // git's plain walk lists each of these parents first (the references it starts from tie).
  TempDir dir;
  auto repo = dir.path / "r";
  init_repo(repo);
  BranchHistory s;
  const long t = 1700000000;
  int root = s.commit("main", {}, t);
  int parent = s.commit("a-parent", {root}, t + 10);
  s.commit("b-child", {parent}, t + 10);
  int base = s.commit("main", {root}, t + 20);
  int side = s.commit("c-side", {base}, t + 20);
  s.commit("main", {base, side}, t + 20);
  int early = s.commit("d-early", {root}, t + 30);
  s.commit("e-behind", {early}, t + 25);
  s.import(repo);
  auto plain = git_listing(repo, {"--all"}, true);
  ASSERT_FALSE(children_come_first(plain)) << "the fixture shows the fault of the plain walk";
  auto expected = git_listing(repo, {"--all"});
  ASSERT_TRUE(children_come_first(expected));
  WalkService w;
  std::string id = w.add(repo);
  for (uint32_t limit : {1u, 2u, 100u}) {
    auto shown = w.listing(repo, id, limit, "", "ALL");
    EXPECT_EQ(shown, expected) << "pages of " << limit << "\n" << parting(shown, expected);
    EXPECT_TRUE(children_come_first(shown));
  }
}

TEST(HistoryWalk, ListingsFromAStartReachLinesMergedIntoThem) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, several_roots);
  WalkService s;
  std::string id = s.add(repo);
  // The octopus merge: its second and third roots are reached only through its other parents,
  // which a page that went on from its last entry never listed.
  std::string octopus = git(repo, {"rev-parse", "joined^{commit}"}).substr(0, 40);
  auto expected = git_listing(repo, {octopus});
  ASSERT_EQ(expected.size(), 64u);
  EXPECT_EQ(s.listing(repo, id, 10, octopus, ""), expected);
  EXPECT_EQ(s.listing(repo, id, 10, "ts:1650000050", ""), git_listing(repo, {"--since=@1650000050", "HEAD"}));
}

TEST(HistoryWalk, AListingWhoseWalkWasLetGoIsWalkedAgainToItsPlace) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, merges_and_skew);
  auto expected = git_listing(repo, {"--all"});
  std::string token;
  {
    WalkService first;
    std::string id = first.add(repo);
    auto page = first.page(repo, id, 25, "", "ALL");
    ASSERT_TRUE(page.ok());
    auto second = first.page(repo, id, 25, page->back().page_token(), "ALL");
    ASSERT_TRUE(second.ok());
    token = second->back().page_token();
  }
  // A new service (as after a restart, or with the walk let go past the bound) goes on from the
  // token: git walks the first 50 again and the rest follows.
  WalkService again;
  std::string id = again.add(repo);
  std::vector<std::string> lines(expected.begin(), expected.begin() + 50);
  auto rest = again.listing(repo, id, 25, token, "ALL");
  lines.insert(lines.end(), rest.begin(), rest.end());
  EXPECT_EQ(lines, expected);
}

TEST(HistoryWalk, AnOutsideCommitBetweenPages) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, merges_and_skew);
  auto before = git_listing(repo, {"--all"});
  WalkService s;
  std::string id = s.add(repo);
  auto first = s.page(repo, id, 20, "", "ALL");
  ASSERT_TRUE(first.ok());
  auto second = s.page(repo, id, 20, first->back().page_token(), "ALL");
  ASSERT_TRUE(second.ok());
  std::string token = second->back().page_token();

  testing::commit_file(repo, "outside.txt", "x", "outside");
  auto after = git_listing(repo, {"--all"});
  ASSERT_EQ(after.size(), before.size() + 1);

  // The listing goes on as it stood when it began: nothing twice, nothing lost. The new commit
  // shows when the listing begins again.
  std::vector<std::string> lines;
  for (const auto* page : {&*first, &*second})
    for (const auto& e : *page) lines.push_back(WalkService::line_of(e));
  auto rest = s.listing(repo, id, 20, token, "ALL");
  lines.insert(lines.end(), rest.begin(), rest.end());
  EXPECT_EQ(lines, before) << parting(lines, before);
  EXPECT_EQ(s.listing(repo, id, 20, "", "ALL"), after) << parting(s.listing(repo, id, 20, "", "ALL"), after);

  // Without its kept walk the old listing cannot be listed again: the page fails, saying so.
  WalkService fresh;
  std::string fresh_id = fresh.add(repo);
  auto stale = fresh.page(repo, fresh_id, 20, token, "ALL");
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(stale.error().message, kHistoryListingChangedText);
  EXPECT_EQ(stale.error().reason, ErrorReason::kListingChanged);
}

// A page whose last entry is the listing's last (git ends it without a line feed, so the page
// reads on to git's end) is followed by an empty page from the same walk: git lists nothing
// again, and a commit made meanwhile does not fail the listing's end.
TEST(HistoryWalk, AFullPageAtTheListingsEndLeavesTheEndToTheNextPage) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, merges_and_skew);
  auto expected = git_listing(repo, {"--all"});
  ASSERT_GT(expected.size(), 20u);
  const auto first_size = static_cast<uint32_t>(expected.size() - 20);
  WalkService s;
  std::string id = s.add(repo);
  auto first = s.page(repo, id, first_size, "", "ALL");
  ASSERT_TRUE(first.ok());
  auto last = s.page(repo, id, 20, first->back().page_token(), "ALL");
  ASSERT_TRUE(last.ok());
  ASSERT_EQ(last->size(), 20u);
  EXPECT_EQ(WalkService::line_of(last->back()), expected.back());
  // The root commit, the listing's last entry, has no parents.
  EXPECT_EQ(last->back().parents_size(), 0);
  EXPECT_EQ(history_caches(s.ctx).walks.size(), 1u);

  testing::commit_file(repo, "outside.txt", "x", "outside");
  auto end = s.page(repo, id, 20, last->back().page_token(), "ALL");
  ASSERT_TRUE(end.ok()) << end.error().message;
  EXPECT_TRUE(end->empty());
  EXPECT_EQ(history_caches(s.ctx).walks.size(), 1u);
}

TEST(HistoryWalk, AllReferencesLeaveOutRestorePointsAndStashes) {
  TempDir dir;
  auto repo = dir.path / "r";
  init_repo(repo);
  testing::commit_file(repo, "a.txt", "a", "first");
  testing::commit_file(repo, "a.txt", "b", "second");
  // A restore point taken before the second commit was rewritten, and a stash with an untracked
  // file: four commits that no branch holds.
  git(repo, {"update-ref", "refs/ostrel/rebase/6553f100-0123/before", "HEAD"});
  git(repo, {"commit", "-q", "--amend", "-m", "second, rewritten"});
  testing::write(repo / "a.txt", "changed");
  testing::write(repo / "new.txt", "untracked");
  git(repo, {"stash", "push", "-q", "--include-untracked"});
  WalkService s;
  std::string id = s.add(repo);
  auto shown = s.listing(repo, id, 2, "", "ALL");
  EXPECT_EQ(shown, git_listing(repo, {"--exclude=refs/ostrel/*", "--exclude=refs/stash", "--all"}));
  EXPECT_EQ(git_listing(repo, {"--all"}).size(), shown.size() + 4);
}

// The listing of all references takes its tips as git's `--all` does; where clocks tie, the order
// git meets them decides the listing, so each state of the references is checked against git's.
TEST(HistoryWalk, AllReferencesListAsGitsAllInEveryStateOfTheReferences) {
  TempDir dir;
  auto repo = dir.path / "r";
  init_repo(repo);
  // Ten branches off one root, every commit at the same second: only the tips' order ranks them.
  BranchHistory s;
  int root = s.commit("main", {}, 1600000000);
  for (int b = 0; b < 10; ++b) {
    int at = root;
    for (int c = 0; c < 3; ++c) at = s.commit("b" + std::to_string(9 - b), {at}, 1600000000);
  }
  s.commit("main", {root}, 1600000000);
  s.tag("ann", s.tip["b3"], true);
  s.import(repo);
  auto one_line = [&](const std::vector<std::string>& args) {
    std::string out = git(repo, args);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  const std::string tree = one_line({"rev-parse", "HEAD^{tree}"});
  auto commit_off = [&](const std::string& branch, const std::string& message) {
    return one_line({"commit-tree", tree, "-p", "refs/heads/" + branch, "-m", message});
  };
  const std::vector<std::string> hidden = {"--exclude=refs/ostrel/*", "--exclude=refs/stash", "--all"};
  WalkService w;
  std::string id = w.add(repo);
  auto check = [&](const std::string& state) {
    auto opened = open_repository(repo);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(all_listing_tips(w.ctx, opened->get())) << state;
    EXPECT_EQ(w.listing(repo, id, 7, "", "ALL"), git_listing(repo, hidden)) << state;
  };
  check("loose branches and tags");
  git(repo, {"pack-refs", "--all"});
  check("packed");
  // A loose file over its packed line, a branch only packed, one only loose.
  git(repo, {"update-ref", "refs/heads/b4", commit_off("b4", "moved")});
  git(repo, {"update-ref", "refs/heads/a-new", commit_off("b7", "new")});
  check("loose over packed");
  // A symbolic reference, one that names nothing, a tag of a tree, hidden references and a
  // detached HEAD no branch holds.
  git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/heads/b2"});
  git(repo, {"symbolic-ref", "refs/remotes/origin/gone", "refs/heads/nothing"});
  git(repo, {"update-ref", "refs/tags/tree", tree});
  git(repo, {"update-ref", "refs/ostrel/rebase/1/before", commit_off("b1", "restore point")});
  git(repo, {"update-ref", "refs/stash", commit_off("b1", "stash")});
  git(repo, {"checkout", "-q", "--detach", commit_off("b8", "detached")});
  check("symbolic, broken, hidden and detached");
  // Another worktree's HEAD counts too, which this reader leaves to git; the listing kept so far
  // is not the listing any more, and neither is it once a commit moves only that worktree's HEAD.
  const auto other = dir.path / "other";
  git(repo, {"worktree", "add", "-q", "--detach", other.string(), commit_off("b5", "other")});
  auto opened = open_repository(repo);
  ASSERT_TRUE(opened.ok());
  EXPECT_FALSE(all_listing_tips(w.ctx, opened->get()));
  EXPECT_EQ(w.listing(repo, id, 7, "", "ALL"), git_listing(repo, hidden)) << "a worktree added";
  git(other, {"commit", "-q", "--allow-empty", "-m", "in the other worktree"});
  EXPECT_EQ(w.listing(repo, id, 7, "", "ALL"), git_listing(repo, hidden)) << "a commit in the other worktree";
}

TEST(HistoryWalk, TokensThatNameNoListingFail) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, long_line);
  WalkService s;
  std::string id = s.add(repo);
  auto first = s.page(repo, id, 5, "", "");
  ASSERT_TRUE(first.ok());
  std::string good = first->back().page_token();
  auto parsed = parse_walk_token(good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(format_walk_token(*parsed), good);
  EXPECT_EQ(parsed->position, 5u);
  EXPECT_EQ(parsed->last_commit, first->back().commit_id());

  for (const std::string& bad :
       std::vector<std::string>{"walk:", "walk:0:" + parsed->last_commit + ":" + parsed->snapshot + ":r",
                                "walk:5:abc:" + parsed->snapshot + ":r", "walk:5:" + parsed->last_commit + "::r",
                                "walk:5:" + parsed->last_commit + ":" + parsed->snapshot + ":x",
                                "walk:5:" + parsed->last_commit + ":" + parsed->snapshot + ":s",
                                "walk:5:" + parsed->last_commit + ":" + parsed->snapshot + ":s" + good,
                                "walk:-5:" + parsed->last_commit + ":" + parsed->snapshot + ":r"}) {
    EXPECT_FALSE(parse_walk_token(bad)) << bad;
    auto page = s.page(repo, id, 5, bad, "");
    ASSERT_FALSE(page.ok()) << bad;
    EXPECT_EQ(page.error().message, "Git log failed") << bad;
  }
  // A listing that reaches git as an option, or names nothing, fails as a first page would.
  WalkToken dash = *parsed;
  dash.listing = "--all";
  WalkService fresh;
  std::string fresh_id = fresh.add(repo);
  auto page = fresh.page(repo, fresh_id, 5, format_walk_token(dash), "");
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.error().message, "Git log failed");
  // A commit that is not at the token's place: the listing is not the one the token began.
  WalkToken moved = *parsed;
  moved.position = 6;
  page = fresh.page(repo, fresh_id, 5, format_walk_token(moved), "");
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.error().message, kHistoryListingChangedText);
  EXPECT_EQ(page.error().reason, ErrorReason::kListingChanged);
}

TEST(HistoryWalk, KeptWalksStayWithinTheBound) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, long_line);
  WalkService s;
  std::string id = s.add(repo);
  std::vector<std::string> tokens;
  const int listings = static_cast<int>(HistoryWalks::kLimit) + 4;
  for (int i = 0; i < listings; ++i) {
    std::string revision = "main~" + std::to_string(i);
    auto first = s.page(repo, id, 10, "", revision);
    ASSERT_TRUE(first.ok());
    auto second = s.page(repo, id, 10, first->back().page_token(), revision);
    ASSERT_TRUE(second.ok());
    tokens.push_back(second->back().page_token());
  }
  EXPECT_EQ(history_caches(s.ctx).walks.size(), HistoryWalks::kLimit);
  // The oldest went; its listing still goes on (its order read again), and equals git's.
  auto expected = git_listing(repo, {"main~0"});
  auto rest = s.listing(repo, id, 10, tokens.front(), "main~0");
  EXPECT_EQ(std::vector<std::string>(expected.begin() + 20, expected.end()), rest);
}

// Eight listings of one repository paged at the same time, as eight open views page them, with
// two views on each: each listing's order is read by git once, its pages read from its own kept
// order however the others go between them, and its first page by one bounded `git log` beside
// that order. git is counted through a program of the same name put first on the path, which
// notes each walk of the history (a `git log` or `git rev-list` that is not one of given commits)
// and runs git.
TEST(HistoryWalk, EightListingsPagedAtOnceAreEachWalkedOnce) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, long_line);
  WalkService s;
  std::string id = s.add(repo);
  const auto walks_log = dir.path / "walks.log";
  std::optional<GitOnPath> wrapped(std::in_place, dir.path, [&](const std::string&) {
    return "  *\" --no-walk\"*) ;;\n"
           "  *\" log \"*|*\" rev-list \"*) echo \"$*\" >> '" +
           walks_log.string() + "' ;;\n";
  });
  struct Listing {
    std::string revision;
    std::string token;
    std::vector<std::string> lines;
  };
  std::vector<Listing> listings;
  for (int i = 0; i < 16; ++i) listings.push_back({"main~" + std::to_string(i % 8 * 100), "", {}});
  {
    std::vector<std::jthread> views;
    for (auto& l : listings)
      views.emplace_back([&s, &repo, &id, &l] {
        for (int round = 0; round < 6; ++round) {
          auto page = s.page(repo, id, 50, l.token, l.revision);
          if (!page.ok() || page->empty()) {
            ADD_FAILURE() << l.revision << ": " << (page.ok() ? "empty page" : page.error().message);
            return;
          }
          for (const auto& e : *page) l.lines.push_back(WalkService::line_of(e));
          l.token = page->back().page_token();
        }
      });
  }
  wrapped.reset();
  std::string walked;
  ostrel::read_whole_file(walks_log, walked);
  for (const auto& l : listings) {
    SCOPED_TRACE(l.revision);
    auto expected = git_listing(repo, {l.revision});
    EXPECT_EQ(l.lines, std::vector<std::string>(expected.begin(), expected.begin() + 300));
    std::size_t orders = 0, first_pages = 0;
    std::istringstream lines(walked);
    for (std::string line; std::getline(lines, line);) {
      if (!line.ends_with(" " + l.revision)) continue;
      if (line.find("rev-list ") != std::string::npos) ++orders;
      if (line.find(" log ") != std::string::npos && line.find(" -n50 ") != std::string::npos) ++first_pages;
    }
    EXPECT_EQ(orders, 1u) << walked;
    EXPECT_EQ(first_pages, 1u) << walked;
  }
}

// The first page of a listing on a service that holds nothing of it is one bounded `git log`,
// and git lists the order after it: git's `rev-list` is held back (and fails after a while) until
// the page is answered, so a page that waited for the order would fail. The order kept behind it
// serves the next pages and the same page asked again, with no second read of the page's commits.
// A reference moved between the two reads leaves no wrong page.
// A table of listings: a branch, all references (tips given to git), a skip and a start.
TEST(HistoryWalk, AFirstPageIsReadBesideItsOrder) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, long_line);
  const auto ran = dir.path / "ran.log";
  const auto release = dir.path / "release";
  GitOnPath wrapped(dir.path, [&](const std::string&) {
    return "  *\" rev-list \"*) echo \"$*\" >> '" + ran.string() +
           "'; i=0\n"
           "    while [ ! -e '" +
           release.string() +
           "' ]; do i=$((i+1)); [ $i -gt 600 ] && exit 1; sleep 0.05; done"
           " ;;\n"
           "  *\" log \"*) echo \"$*\" >> '" +
           ran.string() + "' ;;\n";
  });
  auto ran_since = [&](std::size_t& seen) {
    std::string text;
    ostrel::read_whole_file(ran, text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(seen, lines.size())),
                                   lines.end());
    seen = lines.size();
    return fresh;
  };
  auto count = [](const std::vector<std::string>& lines, std::string_view what) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  struct Case {
    std::string token, revision;
    std::vector<std::string> git;
    std::size_t skip = 0;
  };
  const Case cases[] = {
      {"", "main", {"main"}},
      {"", "ALL", {"--all"}},
      {"skip:30", "mid", {"mid"}, 30},
      {"t1750", "", {"t1750"}},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revision + " " + c.token);
    // A service of its own: the one before has ended with any stretch it read ahead, and what
    // that read asked is passed over, so what git is asked below is this listing's alone.
    ran_since(seen);
    WalkService s;
    std::string id = s.add(repo);
    std::filesystem::remove(release);
    const auto expected = git_listing(repo, c.git);
    ASSERT_GE(expected.size(), c.skip + 150);
    auto first = s.page(repo, id, 50, c.token, c.revision);
    testing::write(release, "");
    ASSERT_TRUE(first.ok()) << first.error().message;
    std::vector<std::string> shown;
    for (const auto& e : *first) shown.push_back(WalkService::line_of(e));
    EXPECT_EQ(shown, std::vector<std::string>(expected.begin() + c.skip, expected.begin() + c.skip + 50));

    // Another view's first page and the next pages come from the kept order, whose git starts
    // once the page's git has printed the page, not beside it.
    auto again = s.page(repo, id, 50, c.token, c.revision);
    ASSERT_TRUE(again.ok()) << again.error().message;
    ASSERT_EQ(again->size(), 50u);
    EXPECT_EQ(again->back().page_token(), first->back().page_token());
    auto started = ran_since(seen);
    EXPECT_EQ(count(started, "rev-list "), 1) << started.size();
    EXPECT_EQ(count(started, " -n50 "), 1);
    EXPECT_EQ(count(started, "--no-walk"), 0);
    auto place = [&](std::string_view what) {
      return std::find_if(started.begin(), started.end(),
                          [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_LT(place(" -n50 "), place("rev-list "));
    auto rest = s.listing(repo, id, 50, first->back().page_token(), c.revision, 100);
    EXPECT_EQ(rest, std::vector<std::string>(expected.begin() + c.skip + 50, expected.begin() + c.skip + 150));
    EXPECT_EQ(count(ran_since(seen), "rev-list "), 0);
  }

  // A reference moved while the page is read and the order is held back: the order lists what
  // the references hold by then, so the page's place is gone from it and the next page says so; the
  // listing begun again is git's new one.
  WalkService s;
  std::string id = s.add(repo);
  std::filesystem::remove(release);
  auto first = s.page(repo, id, 50, "", "t2250");
  ASSERT_TRUE(first.ok()) << first.error().message;
  git(repo, {"update-ref", "refs/tags/t2250", "main~100"});
  testing::write(release, "");
  auto next = s.page(repo, id, 50, first->back().page_token(), "t2250");
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(next.error().message, kHistoryListingChangedText);
  EXPECT_EQ(s.listing(repo, id, 50, "", "t2250", 150), git_listing(repo, {"--max-count=150", "t2250"}));

  // All references when they are many: git's start reads every tip, so the page is not read twice
  // beside the order but from the order's first entries, and equals git's all the same.
  std::string refs;
  for (int i = 0; i < 600; ++i)
    refs += "create refs/heads/many/" + std::to_string(i) + " main~" + std::to_string(i * 3) + "\n";
  git(repo, {"update-ref", "--stdin"}, refs);
  ran_since(seen);
  auto many = s.page(repo, id, 50, "", "ALL");
  ASSERT_TRUE(many.ok()) << many.error().message;
  std::vector<std::string> shown;
  for (const auto& e : *many) shown.push_back(WalkService::line_of(e));
  auto all = git_listing(repo, {"--all"});
  EXPECT_EQ(shown, std::vector<std::string>(all.begin(), all.begin() + 50));
  auto started = ran_since(seen);
  EXPECT_EQ(count(started, "rev-list "), 1);
  EXPECT_EQ(count(started, " -n50 "), 0);
}

// Listings that share their history, paged one after the other while the first is kept: each
// commit's details are read from git once, and every entry is git's own.
TEST(HistoryWalk, ListingsThatShareTheirHistoryReadEachCommitOnce) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, long_line);
  WalkService s;
  std::string id = s.add(repo);
  const auto asked = dir.path / "asked.log";
  // The commits each details read asks for, one line each.
  std::optional<GitOnPath> wrapped(std::in_place, dir.path, [&](const std::string& real_git) {
    return "  *\" --no-walk\"*) tee -a '" + asked.string() + "' | '" + real_git + "' \"$@\"; exit $? ;;\n";
  });
  std::map<std::string, std::vector<HistoryEntry>> shown;
  for (const std::string revision : {"main", "main~1", "main~3"}) {
    std::string token;
    for (int round = 0; round < 5; ++round) {
      auto page = s.page(repo, id, 60, token, revision);
      ASSERT_TRUE(page.ok() && !page->empty()) << revision;
      shown[revision].insert(shown[revision].end(), page->begin(), page->end());
      token = page->back().page_token();
    }
  }
  wrapped.reset();
  std::string text;
  ostrel::read_whole_file(asked, text);
  std::istringstream in(text);
  std::map<std::string, int> times_asked;
  for (std::string line; std::getline(in, line);) ++times_asked[line];
  for (const auto& [commit, n] : times_asked) EXPECT_EQ(n, 1) << commit;
  for (const auto& [revision, entries] : shown) {
    SCOPED_TRACE(revision);
    std::istringstream log(git(repo, {"log", "--date-order", "--format=%H %P|%an|%at|%s", "-n300", revision}));
    std::vector<std::string> expected, got;
    for (std::string line; std::getline(log, line);) expected.push_back(line);
    for (const auto& e : entries) {
      std::string line = e.commit_id();
      for (const auto& p : e.parents()) line += " " + p;
      if (e.parents().empty()) line += " ";
      got.push_back(line + "|" + e.author() + "|" + std::to_string(e.timestamp()) + "|" + e.summary());
    }
    EXPECT_EQ(got, expected);
  }
}

// A listing paged on reads the stretch after its page while the page goes out: its next pages
// find their lines read, each commit is asked of git once, and a service that goes while such a
// read is under way (git slowed here) waits for it rather than leave it a service half gone.
TEST(HistoryWalk, PagesPastTheFirstReadTheNextStretchAhead) {
  TempDir dir;
  auto repo = dir.path / "r";
  import_history(repo, long_line);
  const auto asked = dir.path / "asked.log";
  std::optional<GitOnPath> wrapped(std::in_place, dir.path, [&](const std::string& real_git) {
    return "  *\" --no-walk\"*) echo read >> '" + asked.string() + "'; sleep 0.2; tee -a '" + asked.string() + "' | '" +
           real_git + "' \"$@\"; exit $? ;;\n";
  });
  std::vector<std::string> shown;
  {
    auto s = std::make_unique<WalkService>();
    std::string id = s->add(repo);
    std::string token;
    for (int round = 0; round < 4; ++round) {
      auto page = s->page(repo, id, 50, token, "main");
      ASSERT_TRUE(page.ok() && page->size() == 50u) << round;
      for (const auto& e : *page) shown.push_back(WalkService::line_of(e));
      token = page->back().page_token();
    }
    // The read ahead after the fourth page starts on its own thread; go once git has it.
    const auto reads_started = [&] {
      std::string so_far;
      ostrel::read_whole_file(asked, so_far);
      std::size_t n = 0;
      for (std::size_t at = so_far.find("read\n"); at != std::string::npos; at = so_far.find("read\n", at + 1)) ++n;
      return n;
    };
    ASSERT_TRUE(::ostrel::testing::wait_until([&] { return reads_started() >= 3; }, std::chrono::seconds(60)));
    s.reset();  // the read ahead after the fourth page is still under way
  }
  wrapped.reset();
  auto expected = git_listing(repo, {"main"});
  EXPECT_EQ(shown, std::vector<std::string>(expected.begin(), expected.begin() + 200));
  std::string text;
  ostrel::read_whole_file(asked, text);
  std::istringstream in(text);
  std::map<std::string, int> times_asked;
  int reads = 0;
  for (std::string line; std::getline(in, line);) line == "read" ? ++reads : ++times_asked[line];
  // The first page is read by the bounded log beside the order; the second reads its own; the
  // stretch after each later one is read ahead.
  EXPECT_EQ(reads, 3);
  std::map<std::string, int> once;
  for (std::size_t i = 50; i < 400; ++i) once[expected[i].substr(0, 40)] = 1;
  EXPECT_EQ(times_asked, once);
}

}  // namespace
}  // namespace ostrel::git_core::history
