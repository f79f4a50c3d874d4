// The stash and branch-name readers, the commit-to-branch index rules and commit details
// through the service.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "service/repository_service.h"
#include "history/branch_index.h"
#include "context/context.h"
#include "history/caches.h"
#include "history/page.h"
#include "base/libgit2.h"
#include "refs/branch_listing.h"
#include "stash/list.h"
#include "repo/registry.h"
#include "ostrel/base/utf8.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::TempDir;

const auto kReadersEnv = testing::GitEnvironment().add();

std::string rev(const std::filesystem::path& repo, const std::string& what) {
  return git(repo, {"rev-parse", what}).substr(0, 40);
}

TEST(Readers, StashesNewestFirstAndBranchNames) {
  TempDir dir;
  auto repo = dir.path / "r";
  init_repo(repo);
  commit_file(repo, "a", "1", "first");
  std::optional<std::string> stash;
  ASSERT_EQ(stash::current_stash_oid(repo, stash), 0);
  EXPECT_FALSE(stash.has_value());
  auto opened = open_repository(repo);
  std::vector<stash::StashRecord> stashes;
  ASSERT_EQ(stash::collect_stashes(opened->get(), stashes), 0);
  EXPECT_TRUE(stashes.empty());
  for (const char* content : {"2", "3"}) {
    testing::write(repo / "a", content);
    git(repo, {"stash", "push", "-q", "-m", std::string("save ") + content});
  }
  ASSERT_EQ(stash::collect_stashes(opened->get(), stashes), 0);
  ASSERT_EQ(stashes.size(), 2u);
  EXPECT_EQ(stashes[0].id, rev(repo, "stash@{0}"));
  EXPECT_EQ(stashes[0].message, "On main: save 3");
  ASSERT_EQ(stash::current_stash_oid(repo, stash), 0);
  EXPECT_EQ(stash.value_or(""), stashes[0].id);
  EXPECT_LT(stash::current_stash_oid(dir.path / "nothing", stash), 0);

  git(repo, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  std::vector<std::string> locals, remotes;
  refstore::PackedRefsCache packed{real_time()};
  ASSERT_EQ(refs::collect_branch_names(packed, opened->get(), GIT_BRANCH_LOCAL, locals), 0);
  ASSERT_EQ(refs::collect_branch_names(packed, opened->get(), GIT_BRANCH_REMOTE, remotes), 0);
  EXPECT_EQ(locals, std::vector<std::string>{"refs/heads/main"});
  EXPECT_EQ(remotes, std::vector<std::string>{"refs/remotes/origin/main"});
}

TEST(BranchIndex, WhatIsIndexedAndReadiness) {
  TempDir dir, run;
  ServiceContext ctx;
  init_context(ctx, run.path);
  auto repo = dir.path / "r";
  init_repo(repo);
  auto empty = dir.path / "e";
  init_repo(empty);
  auto opened_empty = open_repository(empty);
  ASSERT_EQ(BranchSequencer::index_branches(ctx, opened_empty->get(), "empty"), 0);
  EXPECT_TRUE(BranchSequencer::is_ready(ctx, "empty"));

  std::string first = commit_file(repo, "a", "1", "first");
  std::string second = commit_file(repo, "b", "2", "second");
  git(repo, {"tag", "-a", "-m", "m", "ann", first});
  git(repo, {"tag", "treetag", "HEAD^{tree}"});
  git(repo, {"tag", "blobtag", "HEAD:a"});
  auto opened = open_repository(repo);
  ASSERT_EQ(BranchSequencer::index_branches(ctx, opened->get(), "r1"), 0);
  EXPECT_EQ(BranchSequencer::get_branches(ctx, "r1", first), std::vector<std::string>{"refs/tags/ann"});
  EXPECT_EQ(BranchSequencer::get_branches(ctx, "r1", second), std::vector<std::string>{"refs/heads/main"});
  EXPECT_TRUE(BranchSequencer::get_branches(ctx, "r1", rev(repo, "HEAD^{tree}")).empty());
  EXPECT_TRUE(BranchSequencer::get_branches(ctx, "r1", rev(repo, "ann")).empty());  // not under the tag object

  // Invalidation drops one repository only.
  ASSERT_EQ(BranchSequencer::index_branches(ctx, opened->get(), "r2"), 0);
  BranchSequencer::invalidate(ctx, "r1");
  EXPECT_FALSE(BranchSequencer::is_ready(ctx, "r1"));
  EXPECT_TRUE(BranchSequencer::get_branches(ctx, "r1", second).empty());
  EXPECT_EQ(BranchSequencer::get_branches(ctx, "r2", second), std::vector<std::string>{"refs/heads/main"});

  // The background build makes the repository ready; a path without a repository stays not ready.
  BranchSequencer::warm_up(ctx, repo, "r3");
  BranchSequencer::warm_up(ctx, dir.path / "missing", "r4");
  for (int i = 0; i < 200 && !BranchSequencer::is_ready(ctx, "r3"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(BranchSequencer::is_ready(ctx, "r3"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(BranchSequencer::is_ready(ctx, "r4"));
}

// A check after a sync keeps the index while no reference moved, although git took a lock file
// beside one (an up-to-date push does, for its remote-tracking branch), and rebuilds it once one
// did, whoever moved it.
TEST(BranchIndex, KeptWhileNoReferenceMovedRebuiltOnceOneDid) {
  TempDir dir, run;
  ServiceContext ctx;
  init_context(ctx, run.path);
  auto remote = dir.path / "remote.git";
  git(dir.path, {"init", "-q", "--bare", remote.string()});
  auto repo = dir.path / "r";
  init_repo(repo);
  std::string first = commit_file(repo, "a", "1", "first");
  std::string second = commit_file(repo, "b", "2", "second");
  git(repo, {"remote", "add", "origin", "file://" + remote.string()});
  git(repo, {"push", "-q", "-u", "origin", "main"});
  auto opened = open_repository(repo);
  ASSERT_EQ(BranchSequencer::index_branches(ctx, opened->get(), "r"), 0);
  auto built = [&] { return *history_caches(ctx).commit_branches.get("r"); };
  const std::vector<std::string> both{"refs/heads/main", "refs/remotes/origin/main"};
  ASSERT_EQ(BranchSequencer::get_branches(ctx, "r", second), both);

  struct Step {
    const char* what;
    std::function<void()> act;
    bool rebuilt;
    std::string commit;  // and the names indexed for it afterwards
    std::vector<std::string> names;
  };
  auto folder_time_moves = [&] {
    // What a lock file that came and went leaves: the folder's time moved, no file changed.
    timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (repo / ".git/refs/remotes/origin").c_str(), times, 0), 0);
  };
  const Step steps[] = {
      {"up-to-date push",
       [&] {
         git(repo, {"push", "-q", "origin", "main"});
       },
       false, second, both},
      {"folder time alone", folder_time_moves, false, second, both},
      {"branch moved",
       [&] {
         git(repo, {"update-ref", "refs/heads/main", first});
       },
       true,
       first,
       {"refs/heads/main"}},
      {"branch added",
       [&] {
         git(repo, {"branch", "side", second});
       },
       true,
       second,
       {"refs/heads/side", "refs/remotes/origin/main"}},
      {"branch deleted",
       [&] {
         git(repo, {"branch", "-q", "-D", "side"});
       },
       true,
       second,
       {"refs/remotes/origin/main"}},
      {"references packed",
       [&] {
         git(repo, {"pack-refs", "--all"});
       },
       true,
       second,
       {"refs/remotes/origin/main"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    auto before = built();
    step.act();
    auto reopened = open_repository(repo);
    ASSERT_EQ(BranchSequencer::ensure_current(ctx, reopened->get(), "r"), 0);
    EXPECT_EQ(built() != before, step.rebuilt);
    EXPECT_EQ(BranchSequencer::get_branches(ctx, "r", step.commit), step.names);
  }
}

// The names on history rows are git's own: every local branch, remote-tracking branch (but a
// remote's HEAD) and tag whose object peels to the row's commit, in name order. The references
// are written as git leaves them and as older writers did: a packed file with or without the
// header that promises its peeled lines, loose files over packed lines, tags of tags, of trees.
TEST(BranchIndex, RowNamesAreWhatGitPeelsEachReferenceTo) {
  struct Case {
    const char* name;
    const char* header;  // of the packed file
  };
  for (const Case& c : {Case{"fully peeled", "# pack-refs with: peeled fully-peeled sorted \n"},
                        Case{"tags peeled", "# pack-refs with: peeled \n"}, Case{"no header", ""}}) {
    SCOPED_TRACE(c.name);
    TempDir dir, run;
    ServiceContext ctx;
    init_context(ctx, run.path);
    auto repo = dir.path / "r";
    init_repo(repo);
    std::string first = commit_file(repo, "a", "1", "first");
    std::string second = commit_file(repo, "b", "2", "second");
    std::string third = commit_file(repo, "c", "3", "third");
    git(repo, {"tag", "-a", "-m", "m", "ann", first});
    git(repo, {"tag", "-a", "-m", "of a tag", "nested", "ann"});
    git(repo, {"tag", "treetag", "HEAD^{tree}"});
    git(repo, {"update-ref", "refs/remotes/origin/main", second});
    git(repo, {"update-ref", "refs/remotes/origin/pr/1", first});
    git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    git(repo, {"pack-refs", "--all"});
    // The packed file as the writer under test wrote it, with a branch that names an annotated
    // tag (git itself refuses to write one; it peels to the tag's commit), then loose files over
    // some of its lines. Without the promise a writer left lines outside refs/tags/ unpeeled, and
    // without any header every line.
    struct Line {
      std::string name, id, peeled;
    };
    std::vector<Line> lines;
    for (const auto& l : testing::nonempty_lines(testing::slurp(repo / ".git/packed-refs"))) {
      if (l.starts_with("#")) continue;
      if (l.starts_with("^")) {
        lines.back().peeled = l.substr(1);
        continue;
      }
      lines.push_back({l.substr(41), l.substr(0, 40), ""});
    }
    lines.push_back({"refs/heads/at-tag", rev(repo, "ann"), first});
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.name < b.name; });
    const std::string header = c.header;
    std::string packed = header;
    for (const Line& l : lines) {
      packed += l.id + " " + l.name + "\n";
      const bool peeled_kept =
          header.find("fully-peeled") != std::string::npos || (!header.empty() && l.name.starts_with("refs/tags/"));
      if (!l.peeled.empty() && peeled_kept) packed += "^" + l.peeled + "\n";
    }
    testing::write(repo / ".git/packed-refs", packed);
    git(repo, {"update-ref", "refs/remotes/origin/pr/1", third});  // loose, over its packed line
    git(repo, {"branch", "loose-side", second});
    git(repo, {"symbolic-ref", "refs/heads/alias", "refs/heads/main"});

    // git's answer: each reference peeled to a commit, where it peels to one.
    std::map<std::string, std::vector<std::string>> want;
    for (const auto& name : testing::nonempty_lines(
             git(repo, {"for-each-ref", "--format=%(refname)", "refs/heads/", "refs/remotes/", "refs/tags/"}))) {
      if (name == "refs/remotes/origin/HEAD") continue;
      auto peeled = testing::run({"git", "rev-parse", "-q", "--verify", name + "^{commit}"}, repo);
      if (peeled.status == 0) want[testing::trimmed(peeled.out)].push_back(name);
    }
    ASSERT_EQ(want[first], (std::vector<std::string>{"refs/heads/at-tag", "refs/tags/ann", "refs/tags/nested"}));

    // A first page labels its own rows before the index exists; later pages read the index.
    std::string id = repo::register_repo(ctx, repo);
    auto opened = open_repository(repo);
    for (bool indexed : {false, true}) {
      SCOPED_TRACE(indexed ? "from the index" : "rows labelled alone");
      if (indexed) { ASSERT_EQ(BranchSequencer::ensure_current(ctx, opened->get(), id), 0); }
      EXPECT_EQ(BranchSequencer::current(ctx, opened->get(), id) != nullptr, indexed);
      auto rows = collect_history_entries(ctx, opened->get(), id, 100, "", "ALL");
      ASSERT_TRUE(rows);
      ASSERT_EQ(rows->size(), 3u);
      for (const auto& row : *rows) {
        SCOPED_TRACE(row.summary());
        std::vector<std::string> names(row.refs().begin(), row.refs().end());
        EXPECT_EQ(names, want[row.commit_id()]);
      }
    }
  }
}

TEST(GetCommitDetails, FirstParentOrBase) {
  TempDir dir, run;
  ServiceContext ctx;
  init_context(ctx, run.path);
  service::RepositoryServiceImpl svc(ctx);
  auto repo = dir.path / "r";
  init_repo(repo);
  commit_file(repo, "a", "1", "first");
  git(repo, {"checkout", "-q", "-b", "side"});
  commit_file(repo, "side.txt", "s", "side");
  git(repo, {"checkout", "-q", "main"});
  commit_file(repo, "main.txt", "m", "main");
  git(repo, {"merge", "-q", "--no-ff", "-m", "Merge side\n\nbody", "side"});
  std::string id = repo::register_repo(ctx, repo);
  auto call = [&](const std::string& sha, const std::string& base, CommitDetailsResponse* out) {
    grpc::ServerContext rpc_ctx;
    GetCommitDetailsRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_commit_sha(sha);
    req.set_base_commit_sha(base);
    return svc.GetCommitDetails(&rpc_ctx, &req, out);
  };
  CommitDetailsResponse merge;
  ASSERT_TRUE(call("HEAD", "  ", &merge).ok());
  EXPECT_EQ(merge.message(), "Merge side\n\nbody\n");
  EXPECT_EQ(merge.author(), "Test Author");
  EXPECT_EQ(merge.committer(), "Test Committer");
  ASSERT_EQ(merge.files_changed_size(), 1);  // against the first parent only
  EXPECT_EQ(merge.files_changed(0).path().raw(), "side.txt");
  CommitDetailsResponse based;
  ASSERT_TRUE(call("HEAD", "HEAD~2", &based).ok());
  EXPECT_EQ(based.files_changed_size(), 2);
  CommitDetailsResponse none;
  auto st = call("no-such-rev", "", &none);
  EXPECT_TRUE(st.error_message().starts_with("GIT.COMMIT.DETAILS_FAILED: " + repo.string() + " ("))
      << st.error_message();
  // Cut at the NUL either text would name HEAD: refused instead of answering for another commit.
  for (const auto& [sha, base] : {std::pair{std::string("HEAD\0~2", 7), std::string()},
                                  std::pair{std::string("HEAD"), std::string("HEAD\0~1", 7)}}) {
    CommitDetailsResponse cut;
    auto refused = call(sha, base, &cut);
    EXPECT_EQ(refused.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(refused.error_message(), "revision must not contain a NUL byte");
  }
}

// A message of megabytes (made by git, one paragraph) crosses in parts that each leave the reply
// far under a stock client's 4 MiB; the parts joined are the whole message, and a history row
// carries a cut subject, marked as cut.
TEST(GetCommitDetails, HugeMessageCrossesInParts) {
  TempDir dir, run;
  ServiceContext ctx;
  init_context(ctx, run.path);
  service::RepositoryServiceImpl svc(ctx);
  auto repo = dir.path / "r";
  init_repo(repo);
  commit_file(repo, "a", "1", "first");
  // Five MiB on one line, with a two-byte character at every 7th byte so cuts meet sequences.
  std::string line;
  while (line.size() < (5u << 20)) line += (line.size() % 7 == 0) ? "\xc3\xa9" : "x";
  testing::write(dir.path / "message", line + "\n\nbody\n");
  testing::write(repo / "b", "2");
  git(repo, {"add", "b"});
  git(repo, {"commit", "-q", "-F", (dir.path / "message").string()});
  const std::string whole = line + "\n\nbody\n";
  std::string id = repo::register_repo(ctx, repo);

  std::string joined;
  int parts = 0;
  for (bool more = true; more && parts < 100; ++parts) {
    grpc::ServerContext rpc_ctx;
    GetCommitDetailsRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_commit_sha("HEAD");
    req.set_message_offset(joined.size());
    CommitDetailsResponse resp;
    ASSERT_TRUE(svc.GetCommitDetails(&rpc_ctx, &req, &resp).ok());
    EXPECT_LT(resp.ByteSizeLong(), 1u << 20);
    EXPECT_EQ(resp.message_bytes(), whole.size());
    EXPECT_TRUE(is_valid_utf8(resp.message()));
    ASSERT_FALSE(resp.message().empty());
    EXPECT_EQ(resp.files_total(), 1u);
    joined += resp.message();
    more = resp.message_truncated();
  }
  EXPECT_GT(parts, 2);
  EXPECT_EQ(joined, whole);

  // Past the end is the caller's mistake; inside a character is read from that character's start.
  for (auto [offset, code] : {std::pair{joined.size() + 1, grpc::StatusCode::INVALID_ARGUMENT},
                              std::pair{std::size_t{1}, grpc::StatusCode::OK}}) {
    grpc::ServerContext rpc_ctx;
    GetCommitDetailsRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_commit_sha("HEAD");
    req.set_message_offset(offset);
    CommitDetailsResponse resp;
    auto st = svc.GetCommitDetails(&rpc_ctx, &req, &resp);
    EXPECT_EQ(st.error_code(), code) << st.error_message();
    if (st.ok()) { EXPECT_TRUE(joined.starts_with(resp.message())); }
  }

  auto opened = open_repository(repo);
  ASSERT_EQ(BranchSequencer::ensure_current(ctx, opened->get(), id), 0);
  auto rows = collect_history_entries(ctx, opened->get(), id, 10, "", "");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_TRUE((*rows)[0].summary_truncated());
  EXPECT_LT((*rows)[0].ByteSizeLong(), kHistorySummaryBytes + 4096);
  EXPECT_TRUE(is_valid_utf8((*rows)[0].summary()));
  EXPECT_TRUE(line.starts_with((*rows)[0].summary()));
  EXPECT_FALSE((*rows)[1].summary_truncated());
  EXPECT_EQ((*rows)[1].summary(), "first");
}

}  // namespace
}  // namespace ostrel::git_core::history
