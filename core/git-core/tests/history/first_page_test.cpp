// The first page read in this process against `git log` with the page's own format and order on
// the same repositories: its text must be git's byte for byte, or it must give none (and leave
// the page to git). Orders with tied and skewed clocks, merges, criss-crosses and several roots,
// with and without a commit-graph; odd messages and identity lines; settings that change git's
// reading.
#include "history/first_page.h"

#include <gtest/gtest.h>

#include <random>

#include "base/libgit2.h"
#include "context/context.h"
#include "history/branch_index.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::init_repo;
using testing::TempDir;

const auto kFirstPageEnv = testing::GitEnvironment().add();

constexpr std::string_view kEmptyTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

std::string without_final_newline(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// A commit object of exactly these bytes (git checks nothing of it).
std::string raw_commit(const fs::path& repo, const std::string& bytes) {
  return testing::trimmed(git(repo, {"hash-object", "-t", "commit", "-w", "--stdin", "--literally"}, bytes));
}

std::string commit_at(const fs::path& repo, const std::vector<std::string>& parents, int64_t time,
                      const std::string& subject) {
  std::string c = "tree " + std::string(kEmptyTree) + "\n";
  for (const auto& p : parents) c += "parent " + p + "\n";
  c += "author A U Thor <a@example.com> " + std::to_string(time + 7) + " +0100\n";
  c += "committer C O Mitter <c@example.com> " + std::to_string(time) + " -0200\n\n" + subject + "\n";
  return raw_commit(repo, c);
}

void fresh_repo(const fs::path& dir) {
  init_repo(dir);
  git(dir, {"hash-object", "-t", "tree", "-w", "--stdin"}, "");
}

struct Page : testing::ServiceFixture {
  // The page read here for the listing ("" for HEAD, "ALL"), or none.
  std::optional<std::string> ours(const fs::path& path, std::string_view listing, uint32_t n, uint64_t skip = 0) {
    auto repo = open_repository(path);
    EXPECT_TRUE(repo.ok());
    std::optional<std::string> tips;
    if (listing == "ALL") tips = all_listing_tips(ctx, repo->get());
    return in_process_first_page(ctx, repo->get(), false, listing, n, skip, tips);
  }
};

// git's own page: the same format and order, from the same references.
std::string theirs(const fs::path& repo, std::string_view listing, uint32_t n, uint64_t skip = 0) {
  std::vector<std::string> args{"log", std::string(kHistoryLogFormat), std::string(kHistoryOrder),
                                "-n" + std::to_string(n), "--skip=" + std::to_string(skip)};
  if (listing == "ALL") {
    for (std::string_view hidden : kHiddenFromAllRefs) args.push_back("--exclude=" + std::string(hidden));
    args.push_back("--all");
  } else {
    args.push_back("HEAD");
  }
  return without_final_newline(git(repo, args));
}

// Builds a history from a list of (parents by index, committer time) and names some tips.
struct Shape {
  std::string name;
  std::vector<std::pair<std::vector<int>, int64_t>> commits;
  std::vector<std::pair<std::string, int>> refs;  // "HEAD" detaches HEAD there
};

std::vector<std::string> build(const fs::path& repo, const Shape& shape) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < shape.commits.size(); ++i) {
    std::vector<std::string> parents;
    for (int p : shape.commits[i].first) parents.push_back(ids[static_cast<std::size_t>(p)]);
    ids.push_back(commit_at(repo, parents, shape.commits[i].second, "c" + std::to_string(i)));
  }
  for (const auto& [ref, at] : shape.refs) {
    if (ref == "HEAD") {
      git(repo, {"update-ref", "--no-deref", "HEAD", ids[static_cast<std::size_t>(at)]});
    } else if (ref.starts_with("refs/tags/")) {
      git(repo, {"tag", "-a", "-m", "t", ref.substr(10), ids[static_cast<std::size_t>(at)]});
    } else {
      git(repo, {"update-ref", ref, ids[static_cast<std::size_t>(at)]});
    }
  }
  return ids;
}

// A history of `n` commits with one to three earlier parents each, clock times from a handful
// (ties everywhere, children older than parents), and tips of branches, tags and HEAD.
Shape random_shape(unsigned seed, int n) {
  std::mt19937 rng(seed);
  Shape s{"random " + std::to_string(seed), {}, {}};
  for (int i = 0; i < n; ++i) {
    std::vector<int> parents;
    if (i > 0 && rng() % 23 != 0) {
      const int count = 1 + static_cast<int>(rng() % 7 == 0) + static_cast<int>(rng() % 19 == 0);
      for (int k = 0; k < count; ++k) {
        int p = i - 1 - static_cast<int>(rng() % std::min(i, 12));
        if (std::find(parents.begin(), parents.end(), p) == parents.end()) parents.push_back(p);
      }
    }
    s.commits.push_back({parents, 1000 + static_cast<int64_t>(i / 3) + static_cast<int64_t>(rng() % 5) * 2 - 4});
  }
  for (int b = 0; b < 6; ++b) s.refs.push_back({"refs/heads/b" + std::to_string(b), static_cast<int>(rng() % n)});
  s.refs.push_back({"refs/tags/t1", static_cast<int>(rng() % n)});
  s.refs.push_back({"refs/remotes/origin/x", static_cast<int>(rng() % n)});
  s.refs.push_back({"refs/ostrel/hidden", n - 1});
  s.refs.push_back({"HEAD", static_cast<int>(rng() % n)});
  return s;
}

TEST(FirstPageOrder, EveryShapeListsAsGitDoesWithAndWithoutCommitGraph) {
  std::vector<Shape> shapes = {
      {"equal times",
       {{{}, 5}, {{0}, 5}, {{0}, 5}, {{1, 2}, 5}, {{3}, 5}, {{2}, 5}},
       {{"refs/heads/main", 4}, {"refs/heads/side", 5}, {"HEAD", 4}}},
      {"child older than parent",
       {{{}, 100}, {{0}, 50}, {{1}, 200}, {{1}, 10}, {{2, 3}, 5}},
       {{"refs/heads/main", 4}, {"refs/heads/old", 3}, {"HEAD", 4}}},
      {"several roots",
       {{{}, 10}, {{}, 30}, {{}, 20}, {{0, 1, 2}, 40}, {{1}, 35}, {{}, 50}},
       {{"refs/heads/a", 3}, {"refs/heads/b", 4}, {"refs/heads/c", 5}, {"HEAD", 3}}},
      {"criss-cross",
       {{{}, 1}, {{0}, 2}, {{0}, 2}, {{1, 2}, 3}, {{2, 1}, 3}, {{3}, 4}, {{4}, 4}},
       {{"refs/heads/left", 5}, {"refs/heads/right", 6}, {"HEAD", 5}}},
      {"tips in one line and tied",
       {{{}, 7}, {{0}, 7}, {{1}, 7}, {{2}, 7}},
       {{"refs/heads/z", 1}, {"refs/heads/a", 3}, {"refs/tags/t", 2}, {"refs/heads/m", 0}, {"HEAD", 2}}},
  };
  for (unsigned seed = 1; seed <= 4; ++seed) shapes.push_back(random_shape(seed, 150));
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TempDir dir;
    fresh_repo(dir.path);
    auto ids = build(dir.path, shape);
    Page page;
    // Without a graph; with one that lists every commit; with one that lists the older ones.
    for (int graph : {0, 1, 2}) {
      SCOPED_TRACE(graph == 0 ? "without a commit-graph" : graph == 1 ? "with a commit-graph" : "with an older one");
      if (graph == 1) git(dir.path, {"commit-graph", "write", "--reachable"});
      if (graph == 2) {
        const std::string merge = commit_at(dir.path, {ids.back(), ids.front()}, 3, "newer merge");
        git(dir.path, {"update-ref", "refs/heads/newer", commit_at(dir.path, {merge}, 9, "newer")});
        git(dir.path, {"update-ref", "--no-deref", "HEAD", merge});
      }
      for (std::string_view listing : {"", "ALL"}) {
        for (auto [n, skip] : {std::pair<uint32_t, uint64_t>{1, 0}, {4, 0}, {1000, 0}, {5, 3}}) {
          SCOPED_TRACE(std::string(listing) + " -n" + std::to_string(n) + " --skip=" + std::to_string(skip));
          auto text = page.ours(dir.path, listing, n, skip);
          ASSERT_TRUE(text.has_value());
          EXPECT_EQ(*text, theirs(dir.path, listing, n, skip));
        }
      }
    }
  }
}

// A walk past its bounds gives none: the page is git's. With the graph it reads no object.
TEST(FirstPageOrder, AWalkPastItsBoundsGivesNone) {
  TempDir dir;
  fresh_repo(dir.path);
  auto ids = build(dir.path, random_shape(9, 40));
  auto repo = open_repository(dir.path);
  ASSERT_TRUE(repo.ok());
  git_odb* raw = nullptr;
  ASSERT_EQ(git_repository_odb(&raw, repo->get()), 0);
  OdbPtr odb(raw);
  git_oid tip;
  ASSERT_EQ(git_oid_fromstr(&tip, ids.back().c_str()), 0);
  EXPECT_TRUE(date_order_prefix(raw, {tip}, 5, 1000).has_value());
  EXPECT_FALSE(date_order_prefix(raw, {tip}, 5, 3).has_value());
  // Past the commits it may read from their objects, the same.
  EXPECT_FALSE(date_order_prefix(raw, {tip}, 5, 1000, nullptr, 3).has_value());
  git(dir.path, {"commit-graph", "write", "--reachable"});
  auto graph = CommitGraph::open(dir.path / ".git" / "objects");
  ASSERT_TRUE(graph.has_value());
  auto hex = [](const std::optional<std::vector<git_oid>>& ids) {
    std::vector<std::string> out;
    for (const git_oid& id : ids.value_or(std::vector<git_oid>{})) out.push_back(oid_hex(id));
    return out;
  };
  auto from_graph = date_order_prefix(raw, {tip}, 5, 1000, &*graph, 0);
  ASSERT_TRUE(from_graph.has_value());
  EXPECT_EQ(hex(from_graph), hex(date_order_prefix(raw, {tip}, 5, 1000)));
}

const std::string kAuthor = "author A U Thor <a@example.com> 1700000000 +0100\n";
const std::string kCommitter = "committer C O Mitter <c@example.com> 1700000001 +0000\n";

TEST(FirstPageLine, MessagesAndIdentitiesReadAsGitReadsThemOrNotAtAll) {
  struct Case {
    std::string name;
    std::string headers;  // after tree: parents, author, committer, others
    std::string message;  // after the blank line; none: no blank line at all
    bool here;            // read here (else left to git)
  };
  const std::string sig = kAuthor + kCommitter;
  const std::vector<Case> cases = {
      {"plain", sig, "subject\n\nbody\n", true},
      {"leading blank lines", sig, "\n \n\t\nsubject\n", true},
      {"a paragraph of lines", sig, "one  \ntwo\t\nthree\n\nbody\n", true},
      {"carriage returns", sig, "one\r\ntwo\r\n\r\nbody\r\n", true},
      {"tabs and inner carriage return", sig, "a\tb\rc\n", true},
      {"vertical tab and form feed", sig, "a\v\nb\f\n\nc\n", true},
      {"empty message", sig, "", true},
      {"only blank lines", sig, "\n \n\t\n", true},
      {"no final line feed", sig, "subject", true},
      {"not UTF-8", sig, "caf\xe9 \xff\xfe\n", true},
      {"name not UTF-8", "author J\xf6rg <j@example.com> 5 +0100\n" + kCommitter, "x\n", true},
      {"signed with continuation lines", sig + "gpgsig -----BEGIN-----\n abc\n \n -----END-----\n", "x\n", true},
      {"other header", sig + "mergetag object 1\n type commit\n", "x\n", true},
      {"zero time", "author A <a@example.com> 0 +0000\n" + kCommitter, "x\n", true},
      {"encoding", sig + "encoding ISO-8859-1\n", "caf\xe9\n", false},
      {"encoding UTF-8", sig + "encoding UTF-8\n", "x\n", false},
      {"co-author trailer", sig, "x\n\nCo-Authored-By: Claude <c@example.com>\n", false},
      {"co-author in any case", sig, "x\n\nsaid co-AUTHORED-by someone\n", false},
      {"NUL in message", sig, std::string("a\0b\n", 4), false},
      {"no space before email", "author Name<a@example.com> 1 +0000\n" + kCommitter, "x\n", false},
      {"two spaces before email", "author Name  <a@example.com> 1 +0000\n" + kCommitter, "x\n", false},
      {"no name", "author <a@example.com> 1 +0000\n" + kCommitter, "x\n", false},
      {"bracket in name", "author Na>me <a@example.com> 1 +0000\n" + kCommitter, "x\n", false},
      {"time with leading zero", "author A <a@example.com> 0123 +0000\n" + kCommitter, "x\n", false},
      {"no zone", "author A <a@example.com> 123\n" + kCommitter, "x\n", false},
      {"odd committer", kAuthor + "committer C <c@example.com> x +0000\n", "x\n", false},
      {"two authors", sig + kAuthor, "x\n", false},
  };
  TempDir dir;
  fresh_repo(dir.path);
  Page page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "tree " + std::string(kEmptyTree) + "\n" + c.headers + "\n" + c.message;
    const std::string id = raw_commit(dir.path, bytes);
    git(dir.path, {"update-ref", "--no-deref", "HEAD", id});
    auto text = page.ours(dir.path, "", 10);
    EXPECT_EQ(text.has_value(), c.here);
    if (text) { EXPECT_EQ(*text, theirs(dir.path, "", 10)); }
  }
}

// One repository changed in one way each: where git's reading changes, or may, the page is
// git's; a .mailmap (read by git's log by default) leaves the unmapped author fields alone.
TEST(FirstPageRepository, SettingsAndHistoriesGitReadsOtherwiseGoToGit) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&, const std::vector<std::string>&)> change;
    bool here;
  };
  const std::vector<Case> cases = {
      {"as made", [](const fs::path&, const std::vector<std::string>&) {}, true},
      {"a mailmap",
       [](const fs::path& r, const std::vector<std::string>&) {
         testing::write(r / ".mailmap", "Mapped Name <m@example.com> A U Thor <a@example.com>\n");
         git(r, {"config", "mailmap.file", (r / ".mailmap").string()});
       },
       true},
      {"grafts",
       [](const fs::path& r, const std::vector<std::string>& ids) {
         testing::write(r / ".git" / "info" / "grafts", ids[2] + "\n");
       },
       false},
      {"a replacement",
       [](const fs::path& r, const std::vector<std::string>& ids) {
         git(r, {"replace", ids[1], ids[0]});
       },
       false},
      {"commit encoding",
       [](const fs::path& r, auto&) {
         git(r, {"config", "i18n.commitEncoding", "UTF-8"});
       },
       false},
      {"output encoding",
       [](const fs::path& r, auto&) {
         git(r, {"config", "i18n.logOutputEncoding", "latin1"});
       },
       false},
      {"trailer rules",
       [](const fs::path& r, auto&) {
         git(r, {"config", "trailer.co.key", "Co-Authored-By"});
       },
       false},
      {"signatures shown",
       [](const fs::path& r, auto&) {
         git(r, {"config", "log.showSignature", "true"});
       },
       false},
      {"an include",
       [](const fs::path& r, auto&) {
         git(r, {"config", "include.path", "/nonexistent"});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fresh_repo(dir.path);
    auto ids = build(dir.path, {"line", {{{}, 1}, {{0}, 2}, {{1}, 3}, {{2}, 4}}, {{"refs/heads/main", 3}}});
    git(dir.path, {"symbolic-ref", "HEAD", "refs/heads/main"});
    c.change(dir.path, ids);
    Page page;
    auto text = page.ours(dir.path, "", 10);
    EXPECT_EQ(text.has_value(), c.here);
    if (text) { EXPECT_EQ(*text, theirs(dir.path, "", 10)); }
  }
  // A shallow clone lists what it holds; its boundary is git's to read.
  TempDir source, clone;
  fresh_repo(source.path);
  build(source.path, {"line", {{{}, 1}, {{0}, 2}, {{1}, 3}}, {{"refs/heads/main", 2}}});
  git(source.path, {"symbolic-ref", "HEAD", "refs/heads/main"});
  git(clone.path, {"clone", "-q", "--depth", "1", "file://" + source.path.string(), clone.path.string()});
  Page page;
  EXPECT_FALSE(page.ours(clone.path, "", 10).has_value());
  // Listings other than HEAD and all references are git's.
  EXPECT_FALSE(page.ours(source.path, "main", 10).has_value());
  EXPECT_FALSE(page.ours(source.path, "HEAD~1", 10).has_value());
}

// Through the service: a first page read here starts no `git log` (git on PATH counts its
// starts), equals git's page, and the listing's next page goes on from its last entry.
TEST(FirstPageService, FirstPageStartsNoGitAndTheNextPageContinuesIt) {
  TempDir dir;
  fresh_repo(dir.path);
  build(dir.path, random_shape(5, 60));
  TempDir bin;
  const fs::path log = bin.path / "starts";
  testing::write(bin.path / "git", "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\nexec " +
                                       testing::trimmed(testing::run({"sh", "-c", "command -v git"}).out) +
                                       " \"$@\"\n");
  fs::permissions(bin.path / "git", fs::perms::owner_all);
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.path.string() + ":" + saved).c_str(), 1);
  testing::ServiceFixture service;
  const std::string id = repo::register_repo(service.ctx, dir.path);
  for (std::string revision : {"", "ALL"}) {
    SCOPED_TRACE(revision);
    auto repo = open_repository(dir.path);
    ASSERT_TRUE(repo.ok());
    ASSERT_EQ(BranchSequencer::ensure_current(service.ctx, repo->get(), id), 0);
    std::filesystem::remove(log);
    auto first = collect_history_entries(service.ctx, repo->get(), id, 7, "", revision);
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(testing::slurp(log).find("log "), std::string::npos) << testing::slurp(log);
    auto git_first = testing::nonempty_lines(theirs(dir.path, revision, 7));
    ASSERT_EQ(first->size(), git_first.size());
    for (std::size_t i = 0; i < first->size(); ++i)
      EXPECT_TRUE(git_first[i].starts_with((*first)[i].commit_id() + '\0'));
    auto next = collect_history_entries(service.ctx, repo->get(), id, 7, first->back().page_token(), revision);
    ASSERT_TRUE(next.ok()) << next.error().message;
    auto git_next = testing::nonempty_lines(theirs(dir.path, revision, 7, 7));
    ASSERT_EQ(next->size(), git_next.size());
    for (std::size_t i = 0; i < next->size(); ++i) EXPECT_TRUE(git_next[i].starts_with((*next)[i].commit_id() + '\0'));
  }
  ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace ostrel::git_core::history
