// Stashes against git: the service works on one repository, git on an identical twin with the
// same commands, and both must list the same stashes (`git stash list`), hold the same stashed
// changes (`git stash show -p --include-untracked`) and end with the same references and files.
#include <gtest/gtest.h>

#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"

namespace ostrel::git_core::stash {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
using testing::write;
namespace fs = std::filesystem;

// The tests compare stash commit hashes across two repositories. Author, committer and dates all
// enter a commit's hash, so identity and dates must be the same on both sides or equal stashes
// would list differently.
const auto kStashEnv =
    testing::GitEnvironment().own_home().test_identity().fixed_dates().no_editor().own_repository().add();

// One line per stash, newest first: commit hash, then the reflog subject. An empty string means no
// stash, which several tests compare against.
std::string stash_list(const fs::path& repo) { return run({"git", "stash", "list", "--format=%H %gs"}, repo).out; }

// Position 0 is the newest stash. Untracked files sit in a separate parent of the stash commit,
// and git shows them only when asked.
std::string stash_show(const fs::path& repo, int n) {
  return run({"git", "stash", "show", "-p", "--include-untracked", "stash@{" + std::to_string(n) + "}"}, repo).out;
}

// Members are built in declaration order, so the folders and `ctx` exist before `svc`, and are
// destroyed after it. `init_context` runs later, in the constructor body.
struct Fixture {
  TempDir run_dir, dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  fs::path repo, twin;
  std::string id;

  Fixture() {
    init_context(ctx, run_dir.path);
    repo = dir.path / "r";
    twin = dir.path / "twin";
    init_repo(repo);
    commit_file(repo, "a.txt", "one\ntwo\n", "base");
    commit_file(repo, "b.txt", "bee\n", "base b");
    // Copied only after both commits, so the twin starts with the same history and hashes.
    // Committing separately in each would make that depend on the clock settings.
    fs::copy(repo, twin, fs::copy_options::recursive);
    // Only `repo` is registered; the twin is changed by plain git commands alone.
    id = repo::register_repo(ctx, repo);
  }
  // The same edit in both repositories.
  void both(const std::function<void(const fs::path&)>& edit) {
    // The edit runs once per repository, so it must work on the path it is given and not on a
    // captured one.
    edit(repo);
    edit(twin);
  }
  template <class R>
  R with_id(R req) {
    req.mutable_repo_id()->set_value(id);
    return req;
  }
  grpc::Status create(const std::string& message, bool untracked, StashActionResponse* out = nullptr) {
    auto req = with_id(CreateStashRequest());
    req.set_message(message);
    req.set_include_untracked(untracked);
    StashActionResponse resp;
    // The method is called directly, with no server and a null context. A caller that passes no
    // `out` gets only the status.
    return svc.CreateStash(nullptr, &req, out ? out : &resp);
  }
  // Any word other than "apply" or "pop" ends in a drop, so a misspelt action removes a stash.
  grpc::Status act(const std::string& what, uint32_t index, StashActionResponse* out = nullptr) {
    auto req = with_id(StashActionRequest());
    req.set_index(index);
    StashActionResponse resp;
    if (!out) out = &resp;
    if (what == "apply") return svc.ApplyStash(nullptr, &req, out);
    if (what == "pop") return svc.PopStash(nullptr, &req, out);
    return svc.DropStash(nullptr, &req, out);
  }
  grpc::Status branch(const std::string& name, uint32_t index, StashActionResponse* out = nullptr) {
    auto req = with_id(BranchFromStashRequest());
    req.set_name(name);
    req.set_index(index);
    StashActionResponse resp;
    return svc.BranchFromStash(nullptr, &req, out ? out : &resp);
  }
  ListStashesResponse list() {
    auto req = with_id(ListStashesRequest());
    ListStashesResponse resp;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(svc.ListStashes(nullptr, &req, &resp).ok());
    return resp;
  }
};

// The service's listing in git's own format.
std::string listed(const ListStashesResponse& l) {
  // Must mirror the `%H %gs` format of `stash_list`, line break included; no stashes gives an
  // empty string in both.
  std::string out;
  for (const auto& s : l.stashes()) out += s.id() + " " + s.message() + "\n";
  return out;
}

TEST(StashCreate, MatchesGitWithAndWithoutUntracked) {
  Fixture f;
  f.both([](const fs::path& r) {
    write(r / "a.txt", "one\nTWO\n");
    write(r / "new.txt", "untracked\n");
  });
  StashActionResponse resp;
  // The padded message must come out trimmed, as the twin's plain "first" shows. `new.txt` is not
  // included and stays in the tree for the second stash.
  ASSERT_TRUE(f.create("  first  ", false, &resp).ok());
  EXPECT_TRUE(resp.success());
  EXPECT_EQ(resp.message(), "Stash created: first");
  git(f.twin, {"stash", "push", "-m", "first"});

  // A blank message counts as none, so git writes its default subject, as on the twin. By now
  // `a.txt` is back to its committed text, and this stash holds only `new.txt`.
  ASSERT_TRUE(f.create(" \t", true, &resp).ok());
  EXPECT_EQ(resp.message(), "Stash created successfully");
  git(f.twin, {"stash", "push", "--include-untracked"});

  EXPECT_EQ(listed(f.list()), stash_list(f.repo));
  EXPECT_EQ(stash_list(f.repo), stash_list(f.twin));
  for (int n : {0, 1}) EXPECT_EQ(stash_show(f.repo, n), stash_show(f.twin, n));
  // Equal output on both sides could also mean that both missed the untracked file; this rules
  // that out.
  EXPECT_NE(stash_show(f.repo, 0).find("new.txt"), std::string::npos);
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
}

// Nothing worth stashing: refused before git runs, the stash list unchanged.
TEST(StashCreate, RefusesWhenNothingToStash) {
  Fixture f;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> edit;
    bool untracked;
  };
  // The cases share one repository and their edits add up, so order matters. The clean tree comes
  // first because it counts untracked files, and `new.txt` from the second case would give it
  // something to stash.
  const Case cases[] = {
      {"clean tree", [](const fs::path&) {}, true},
      {"only untracked, not counted", [](const fs::path& r) { write(r / "new.txt", "x\n"); }, false},
      {"line endings only",
       [](const fs::path& r) {
         // With autocrlf on, the CRLF text converts back to the committed "one\ntwo\n", so no
         // content differs.
         git(r, {"config", "core.autocrlf", "true"});
         write(r / "a.txt", "one\r\ntwo\r\n");
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit(f.repo);
    auto st = f.create("m", c.untracked);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    EXPECT_EQ(st.error_message(), "No local changes to stash.");
    EXPECT_EQ(stash_list(f.repo), "");
  }
}

// Apply, pop and drop by position against the same git commands on the twin.
TEST(StashActions, ByPositionMatchGit) {
  Fixture f;
  f.both([](const fs::path& r) {
    write(r / "a.txt", "one\nolder\n");
    git(r, {"stash", "push", "-m", "older"});
    write(r / "b.txt", "newer\n");
    git(r, {"stash", "push", "-m", "newer"});
  });
  StashActionResponse resp;
  // Position 1 is "older", which edits `a.txt`; position 0 is "newer", which edits `b.txt`. Taking
  // the wrong stash would therefore change the wrong file.
  ASSERT_TRUE(f.act("apply", 1, &resp).ok());
  EXPECT_EQ(resp.message(), "Stash applied successfully");
  git(f.twin, {"stash", "apply", "stash@{1}"});
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  EXPECT_EQ(stash_list(f.repo), stash_list(f.twin));

  // Apply left its edit in `a.txt`; it is discarded so that the pop starts from a clean tree.
  git(f.repo, {"checkout", "--", "."});
  git(f.twin, {"checkout", "--", "."});
  ASSERT_TRUE(f.act("pop", 0, &resp).ok());
  EXPECT_EQ(resp.message(), "Stash popped successfully");
  git(f.twin, {"stash", "pop", "stash@{0}"});
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  EXPECT_EQ(stash_list(f.repo), stash_list(f.twin));

  // The pop removed "newer", so "older" has moved from position 1 to 0 and dropping it empties the
  // list.
  ASSERT_TRUE(f.act("drop", 0, &resp).ok());
  EXPECT_EQ(resp.message(), "Stash dropped successfully");
  EXPECT_EQ(stash_list(f.repo), "");
}

// A position past the end, or no stash at all: the method's internal error, the list unchanged.
TEST(StashActions, PositionPastTheEnd) {
  Fixture f;
  for (const char* what : {"apply", "pop", "drop"}) {
    auto st = f.act(what, 0);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
    std::string code = std::string("GIT.STASH.") +
                       (what[0] == 'a'   ? "APPLY"
                        : what[0] == 'p' ? "POP"
                                         : "DROP") +
                       "_FAILED";
    // `rfind(..., 0) == 0` is a prefix test: for "pop" the message must start with
    // `GIT.STASH.POP_FAILED: ` and the repository path. What follows is left open.
    EXPECT_EQ(st.error_message().rfind(code + ": " + f.repo.string(), 0), 0u) << st.error_message();
  }
  write(f.repo / "a.txt", "changed\n");
  git(f.repo, {"stash", "push"});
  std::string before = stash_list(f.repo);
  // One stash exists, at position 0; asking for 3 must fail and not fall back to that one.
  for (const char* what : {"apply", "pop", "drop"}) EXPECT_EQ(f.act(what, 3).error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(stash_list(f.repo), before);
}

// A pop that conflicts keeps the stash.
TEST(StashActions, ConflictingPopKeepsTheStash) {
  Fixture f;
  write(f.repo / "a.txt", "stashed\n");
  git(f.repo, {"stash", "push"});
  // An uncommitted edit to the file the stash changes keeps git from applying it, and pop drops a
  // stash only after it applied.
  write(f.repo / "a.txt", "local edit\n");
  std::string before = stash_list(f.repo);
  EXPECT_FALSE(f.act("pop", 0).ok());
  EXPECT_EQ(stash_list(f.repo), before);
}

TEST(StashBranch, MatchesGitAndRefuses) {
  Fixture f;
  f.both([](const fs::path& r) {
    write(r / "a.txt", "one\nfirst\n");
    git(r, {"stash", "push", "-m", "first"});
    write(r / "b.txt", "second\n");
    git(r, {"stash", "push", "-m", "second"});
  });
  StashActionResponse resp;
  // Spaces and the `refs/heads/` prefix are removed, leaving "feature". Branching also drops the
  // stash it used, so "second" remains at position 0.
  ASSERT_TRUE(f.branch(" refs/heads/feature ", 1, &resp).ok());
  EXPECT_EQ(resp.message(), "Created branch \"feature\" from stash.");
  git(f.twin, {"stash", "branch", "feature", "stash@{1}"});
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  EXPECT_EQ(stash_list(f.repo), stash_list(f.twin));

  // Taken after the successful branch; the last check compares against it to show that no refused
  // call changed anything.
  std::string before = testing::repo_state(f.repo) + stash_list(f.repo);
  struct Case {
    const char* name;
    grpc::StatusCode code;
    const char* text;
  };
  // "refs/heads/" is empty once its prefix is removed, so it gets the same answer as a blank name.
  const Case cases[] = {
      {"  ", grpc::StatusCode::INVALID_ARGUMENT, "Branch name is required."},
      {"refs/heads/", grpc::StatusCode::INVALID_ARGUMENT, "Branch name is required."},
      {"-f", grpc::StatusCode::INVALID_ARGUMENT, "Branch name must not begin with \"-\""},
      {"main", grpc::StatusCode::ALREADY_EXISTS, "A local branch named \"main\" already exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Position 0 still holds a stash, so only the name can be the reason for refusal.
    auto st = f.branch(c.name, 0);
    EXPECT_EQ(st.error_code(), c.code);
    EXPECT_EQ(st.error_message(), c.text);
  }
  // Here the name is fine and the position is not; the comparison below also shows that no "late"
  // branch is left behind.
  EXPECT_EQ(f.branch("late", 5).error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(testing::repo_state(f.repo) + stash_list(f.repo), before);
}

TEST(StashFrame, RequestChecks) {
  Fixture f;
  ListStashesRequest list;
  ListStashesResponse listed_resp;
  auto st = f.svc.ListStashes(nullptr, &list, &listed_resp);
  EXPECT_EQ(st.error_message(), "repo_id is required");
  // An unknown id is worded differently by method: listing says the repository is not opened in
  // this session, dropping says it is not found.
  list.mutable_repo_id()->set_value("nope");
  EXPECT_EQ(f.svc.ListStashes(nullptr, &list, &listed_resp).error_message(), "repository not opened in this session");
  StashActionRequest act;
  StashActionResponse resp;
  act.mutable_repo_id()->set_value("nope");
  st = f.svc.DropStash(nullptr, &act, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(st.error_message(), "repository not found");
}

}  // namespace
}  // namespace ostrel::git_core::stash
