// Pages at a place of a listing (a position, the end, a commit, a time) and the pages that go on
// from them, against git's own listing of the same revision on a history with merges and lines
// whose clocks run behind.
#include <gtest/gtest.h>

#include <sstream>

#include "base/libgit2.h"
#include "history/branch_index.h"
#include "history/caches.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "repo/registry.h"
#include "context/context.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

using gitclient::v1::HistoryEntry;
using testing::git;
using testing::init_repo;
using testing::TempDir;

const auto kPlaceEnv = testing::GitEnvironment().add();

// Four lines growing in turn, each merging the one before now and then; one line's clock runs
// behind, so the listing's order is not the order of the times.
void import_braided_history(const std::filesystem::path& repo, int commits) {
  std::string s;
  int tips[4] = {0, 0, 0, 0};
  for (int mark = 1; mark <= commits; ++mark) {
    int line = mark % 4;
    long when = 1500000000L + mark * 60 - (line == 3 ? 7200 : 0);
    std::string msg = "c" + std::to_string(mark) + " on l" + std::to_string(line) + "\n";
    std::string branch = line == 0 ? "main" : "l" + std::to_string(line);
    s += "commit refs/heads/" + branch + "\nmark :" + std::to_string(mark) + "\nauthor A" + std::to_string(line) +
         " <a@example.com> " + std::to_string(when) + " +0000\ncommitter C <c@example.com> " + std::to_string(when) +
         " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg;
    int parent = tips[line] ? tips[line] : mark - 1;
    if (parent > 0) s += "from :" + std::to_string(parent) + "\n";
    int other = tips[(line + 3) % 4];
    if (mark % 5 == 0 && other && other != parent) s += "merge :" + std::to_string(other) + "\n";
    s += "\n";
    tips[line] = mark;
  }
  init_repo(repo);
  git(repo, {"fast-import", "--quiet"}, s);
  git(repo, {"checkout", "-q", "-f", "main"});
}

// "id parents author time subject" of each commit, in git's listing order.
std::vector<std::string> git_order(const std::filesystem::path& repo, const std::vector<std::string>& revs) {
  std::vector<std::string> args{"log", "--format=%H %P|%an|%at|%s", "--date-order"};
  args.insert(args.end(), revs.begin(), revs.end());
  std::vector<std::string> lines;
  std::istringstream in(git(repo, args));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string as_git_line(const HistoryEntry& e) {
  std::string line = e.commit_id() + " ";
  for (int i = 0; i < e.parents_size(); ++i) line += (i ? " " : "") + e.parents(i);
  return line + "|" + e.author() + "|" + std::to_string(e.timestamp()) + "|" + e.summary();
}

struct PlaceService : testing::ServiceFixture {
  Result<std::vector<HistoryEntry>> page(const std::filesystem::path& path, const std::string& id, uint32_t limit,
                                         const std::string& token, const std::string& revision) {
    auto repo = open_repository(path);
    EXPECT_TRUE(repo.ok());
    EXPECT_EQ(BranchSequencer::ensure_current(ctx, repo->get(), id), 0);
    return collect_history_entries(ctx, repo->get(), id, history_page_size(limit), token, revision);
  }
};

std::vector<std::string> lines_of(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> lines;
  for (const auto& e : entries) lines.push_back(as_git_line(e));
  return lines;
}

TEST(HistoryPagePlace, PagesAtAPlaceEqualGitsListingThere) {
  TempDir dir;
  auto repo = dir.path / "braided";
  import_braided_history(repo, 3000);
  PlaceService s;
  std::string id = repo::register_repo(s.ctx, repo);
  struct Scope {
    std::string revision;
    std::vector<std::string> git;
  };
  for (const Scope& scope : {Scope{"ALL", {"--all"}}, Scope{"", {"HEAD"}}, Scope{"l2", {"l2"}}}) {
    auto order = git_order(repo, scope.git);
    ASSERT_GT(order.size(), 600u) << scope.revision;
    const std::size_t n = order.size();
    auto at = [&](std::size_t i) { return order[i].substr(0, 40); };
    // The first commit listed that was made at or before a time three quarters down.
    auto time_of = [&](std::size_t i) {
      std::size_t author_end = order[i].find('|', order[i].find('|') + 1);
      return std::stol(order[i].substr(author_end + 1, order[i].find('|', author_end + 1) - author_end - 1));
    };
    const long when = time_of(n * 3 / 4) - 1;
    std::size_t timed = 0;
    while (timed < n && time_of(timed) > when) ++timed;
    struct Case {
      std::string token;
      std::size_t start;  // the first entry the page must hold
    };
    const Case cases[] = {
        {"at:0", 0},         {"at:" + std::to_string(n / 2), n / 2}, {"at:" + std::to_string(n - 3), n - 3},
        {"at:end", n - 100}, {"at:" + at(n - 1), n - 100},  // the root: the last page
        {"at:" + at(0), 0},  {"at:" + at(n / 3), n / 3 - 50},        {"at:@" + std::to_string(when), timed - 50},
        {"at:@1", n - 100},  // older than every commit: the end
    };
    for (const auto& c : cases) {
      auto page = s.page(repo, id, 100, c.token, scope.revision);
      ASSERT_TRUE(page) << c.token << ": " << page.error().message;
      std::vector<std::string> expected(order.begin() + static_cast<long>(c.start),
                                        order.begin() + static_cast<long>(std::min(n, c.start + 100)));
      EXPECT_EQ(lines_of(*page), expected) << scope.revision << " " << c.token;
      if (page->empty()) continue;
      // Each entry's token says its place; the next page goes on from the last one.
      EXPECT_EQ(parse_walk_token(page->front().page_token())->position, c.start + 1) << c.token;
      auto next = s.page(repo, id, 100, page->back().page_token(), scope.revision);
      ASSERT_TRUE(next) << c.token << ": " << next.error().message;
      std::size_t from = std::min(n, c.start + 100);
      std::vector<std::string> following(order.begin() + static_cast<long>(from),
                                         order.begin() + static_cast<long>(std::min(n, from + 100)));
      EXPECT_EQ(lines_of(*next), following) << scope.revision << " after " << c.token;
    }
    // Labels travel as on any page.
    auto tip = s.page(repo, id, 5, "at:" + at(0), scope.revision);
    ASSERT_TRUE(tip && !tip->empty());
    EXPECT_GT(tip->front().refs_size(), 0) << scope.revision;
  }
  // Pages read at a place keep one order per listing.
  EXPECT_LE(history_caches(s.ctx).walks.size(), 3u);
}

// A first page at a position, while the listing's order is not kept, is git's own page past that
// many entries; the page after it goes on from there, and only then is the order read.
TEST(HistoryPagePlace, ColdPagesAtAPositionEqualGitsSkip) {
  TempDir dir;
  auto repo = dir.path / "braided";
  import_braided_history(repo, 1500);
  for (const std::string& revision : {std::string("ALL"), std::string(), std::string("l2")}) {
    const std::vector<std::string> git_rev{revision == "ALL" ? "--all" : revision.empty() ? "HEAD" : revision};
    auto order = git_order(repo, git_rev);
    const std::size_t n = order.size();
    for (std::size_t at : {std::size_t{0}, n / 2, n - 3, n + 5}) {
      SCOPED_TRACE(revision + " at " + std::to_string(at));
      PlaceService s;
      std::string id = repo::register_repo(s.ctx, repo);
      auto page = s.page(repo, id, 100, "at:" + std::to_string(at), revision);
      ASSERT_TRUE(page) << page.error().message;
      std::vector<std::string> args{"--skip=" + std::to_string(at), "-100"};
      args.insert(args.end(), git_rev.begin(), git_rev.end());
      EXPECT_EQ(lines_of(*page), git_order(repo, args));
      auto opened = open_repository(repo);
      ASSERT_TRUE(opened.ok());
      EXPECT_FALSE(listing_kept(s.ctx, id, false, revision, listing_snapshot(opened->get())));
      if (page->empty()) continue;
      EXPECT_EQ(parse_walk_token(page->front().page_token())->position, at + 1);
      if (at == 0) {
        EXPECT_GT(page->front().refs_size(), 0);  // labelled as any page
      }
      auto next = s.page(repo, id, 100, page->back().page_token(), revision);
      ASSERT_TRUE(next) << next.error().message;
      const std::size_t from = std::min(n, at + 100);
      EXPECT_EQ(lines_of(*next), std::vector<std::string>(order.begin() + static_cast<long>(from),
                                                          order.begin() + static_cast<long>(std::min(n, from + 100))));
    }
  }
}

TEST(HistoryPagePlace, PlacesOutsideTheListingAndMalformedTokens) {
  TempDir dir;
  auto repo = dir.path / "braided";
  import_braided_history(repo, 200);
  PlaceService s;
  std::string id = repo::register_repo(s.ctx, repo);
  // A commit of another line than the one listed.
  std::string other = git(repo, {"rev-parse", "l1"}).substr(0, 40);
  auto page = s.page(repo, id, 10, "at:" + other, "l2");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().code, ErrorCode::kNotFound);
  EXPECT_EQ(page.error().message, kCommitNotInListingText);
  EXPECT_EQ(page.error().reason, ErrorReason::kNotInListing);
  // Past the end: nothing.
  page = s.page(repo, id, 10, "at:100000", "ALL");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->empty());
  for (const std::string& token :
       std::vector<std::string>{"at:", "at:-1", "at:1x", "at:@", "at:@x", "at:ends", "at:" + other.substr(0, 39)})
    EXPECT_FALSE(parse_page_place(token)) << token;
}

TEST(HistoryPagePlace, AWalkLetGoGoesOnFromTheListingsOrder) {
  TempDir dir;
  auto repo = dir.path / "braided";
  import_braided_history(repo, 1500);
  PlaceService s;
  std::string id = repo::register_repo(s.ctx, repo);
  auto order = git_order(repo, {"--all"});
  auto first = s.page(repo, id, 500, "", "ALL");
  ASSERT_TRUE(first && first->size() == 500);
  // Without the kept walk (as after the idle limit, or in a service started again) the next page
  // is read from the listing's order, read again, at the token's place.
  PlaceService again;
  std::string again_id = repo::register_repo(again.ctx, repo);
  auto next = again.page(repo, again_id, 500, first->back().page_token(), "ALL");
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_EQ(lines_of(*next), std::vector<std::string>(order.begin() + 500, order.begin() + 1000));
  EXPECT_EQ(history_caches(again.ctx).walks.size(), 1u);
  // Once the references moved, the place is gone.
  git(repo, {"commit", "-q", "--allow-empty", "-m", "new"});
  PlaceService fresh;
  std::string fresh_id = repo::register_repo(fresh.ctx, repo);
  auto moved = fresh.page(repo, fresh_id, 100, next->at(10).page_token(), "ALL");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message, kHistoryListingChangedText);
  EXPECT_EQ(moved.error().reason, ErrorReason::kListingChanged);
}

}  // namespace
}  // namespace ostrel::git_core::history
