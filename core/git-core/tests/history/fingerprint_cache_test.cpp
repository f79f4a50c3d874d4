// The kept history fingerprint: answered from the cache only while the reference files and HEAD
// stay as they were, recomputed after any change git makes, with git's own answer as the oracle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "history/metadata.h"
#include "ostrel/common/testing/test_time.h"
#include "repo/registry.h"
#include "context/context.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

namespace fs = std::filesystem;
using namespace gitclient::v1;
using testing::commit_file;
using testing::git;

const auto kFingerprintEnv = testing::GitEnvironment().add();

using ostrel::testing::TestTime;
using std::chrono::system_clock;

// The whole second of the newest change to the reference storage of these git folders
// ("packed-refs", "refs" and every file and folder under it, by modification or change time): what
// the stamp of their references is judged by. A reference's lock file written just before a second
// turns and renamed just after leaves its folder a second newer than the file.
std::chrono::seconds newest_ref_second(std::initializer_list<fs::path> git_dirs) {
  std::chrono::seconds newest{0};
  auto note = [&](const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
      newest = std::max({newest, std::chrono::seconds(st.st_mtim.tv_sec), std::chrono::seconds(st.st_ctim.tv_sec)});
  };
  for (const fs::path& git_dir : git_dirs) {
    note(git_dir / "packed-refs");
    if (!fs::is_directory(git_dir / "refs")) continue;
    note(git_dir / "refs");
    for (const auto& e : fs::recursive_directory_iterator(git_dir / "refs")) note(e.path());
  }
  return newest;
}

// The first moment the reference stamp may be trusted: two whole seconds after its newest write.
system_clock::time_point trusted_from(std::initializer_list<fs::path> git_dirs) {
  return system_clock::time_point(newest_ref_second(git_dirs) + std::chrono::seconds(2));
}

int64_t repo_epoch(service::RepositoryServiceImpl& svc, const std::string& id) {
  grpc::ServerContext rpc_ctx;
  GetRepoEpochRequest req;
  req.mutable_repo_id()->set_value(id);
  GetRepoEpochResponse resp;
  auto st = svc.GetRepoEpoch(&rpc_ctx, &req, &resp);
  EXPECT_TRUE(st.ok()) << st.error_message();
  return resp.timestamp();
}

std::string served_fingerprint(service::RepositoryServiceImpl& svc, const std::string& id) {
  grpc::ServerContext rpc_ctx;
  GetHistoryFingerprintRequest req;
  req.mutable_repo_id()->set_value(id);
  GetHistoryFingerprintResponse resp;
  auto st = svc.GetHistoryFingerprint(&rpc_ctx, &req, &resp);
  EXPECT_TRUE(st.ok()) << st.error_message();
  return resp.fingerprint();
}

// The kept answers against a fresh service of its own that has nothing cached.
void expect_fresh_answers(testing::RepoFixture& f, const fs::path& path, const std::string& id) {
  testing::ServiceFixture fresh;
  const std::string fresh_id = repo::register_repo(fresh.ctx, path);
  auto expected = build_history_fingerprint(fresh.ctx, path);
  ASSERT_TRUE(expected.ok()) << expected.error().message;
  auto kept = history_fingerprint(f.ctx, id, path);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_EQ(*kept, *expected);
  EXPECT_EQ(served_fingerprint(f.svc, id), *expected);
  auto meta = load_history_metadata(f.ctx, id, path);
  auto fresh_meta = load_history_metadata(fresh.ctx, fresh_id, path);
  ASSERT_TRUE(meta.ok() && fresh_meta.ok());
  EXPECT_EQ(meta->history_fingerprint, *expected);
  EXPECT_EQ(meta->day_buckets, fresh_meta->day_buckets);
  EXPECT_EQ(repo_epoch(f.svc, id), repo_epoch(fresh.svc, fresh_id));
}

struct Change {
  const char* name;
  std::function<void(const fs::path&)> make;
  bool moves_refs = true;  // false: the same references stored differently
};

TEST(HistoryFingerprintCache, EveryReferenceChangeIsSeen) {
  const std::vector<Change> changes = {
      {"branch created",
       [](const fs::path& r) {
         git(r, {"branch", "topic"});
       }},
      {"branch moved by a commit", [](const fs::path& r) { commit_file(r, "n", "n", "n"); }},
      {"branch deleted",
       [](const fs::path& r) {
         git(r, {"branch", "-D", "side"});
       }},
      {"branch renamed",
       [](const fs::path& r) {
         git(r, {"branch", "-m", "side", "side2"});
       }},
      {"tag added",
       [](const fs::path& r) {
         git(r, {"tag", "light"});
       }},
      {"annotated tag added",
       [](const fs::path& r) {
         git(r, {"tag", "-a", "-m", "m", "annotated"});
       }},
      {"references packed",
       [](const fs::path& r) {
         git(r, {"pack-refs", "--all"});
       },
       false},
      {"packed branch moved",
       [](const fs::path& r) {
         git(r, {"pack-refs", "--all"});
         git(r, {"update-ref", "refs/heads/side", "main~1"});
       }},
      {"other branch checked out",
       [](const fs::path& r) {
         git(r, {"checkout", "-q", "side"});
       }},
      {"HEAD detached",
       [](const fs::path& r) {
         git(r, {"checkout", "-q", "--detach", "main~1"});
       }},
      {"branch at HEAD's commit checked out",
       [](const fs::path& r) {
         git(r, {"checkout", "-q", "-b", "same"});
       }},
      {"remote HEAD pointed elsewhere",
       [](const fs::path& r) {
         git(r, {"update-ref", "refs/remotes/origin/main", "main"});
         git(r, {"update-ref", "refs/remotes/origin/side", "side"});
         git(r, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/side"});
       }},
      {"ref moved twice within a second",
       [](const fs::path& r) {
         git(r, {"update-ref", "refs/heads/side", "main"});
         git(r, {"update-ref", "refs/heads/side", "main~1"});
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TestTime now;
    testing::RepoFixture f;
    f.ctx.clock = &now;
    commit_file(f.repo, "a", "a", "a");
    commit_file(f.repo, "b", "b", "b");
    git(f.repo, {"branch", "side"});
    git(f.repo, {"update-ref", "refs/remotes/origin/main", "main~1"});
    git(f.repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    f.id = repo::register_repo(f.ctx, f.repo);
    now.set_wall(trusted_from({f.repo / ".git"}));
    auto before = history_fingerprint(f.ctx, f.id, f.repo);
    ASSERT_TRUE(before.ok());
    ASSERT_TRUE(load_history_metadata(f.ctx, f.id, f.repo).ok());
    EXPECT_EQ(*history_fingerprint(f.ctx, f.id, f.repo), *before);

    change.make(f.repo);
    // Just written: too recent to trust.
    now.set_wall(system_clock::time_point(newest_ref_second({f.repo / ".git"})));
    expect_fresh_answers(f, f.repo, f.id);
    EXPECT_EQ(*history_fingerprint(f.ctx, f.id, f.repo) != *before, change.moves_refs);
    // Settled again: kept from now on, and still git's answer.
    now.set_wall(trusted_from({f.repo / ".git"}));
    expect_fresh_answers(f, f.repo, f.id);
    expect_fresh_answers(f, f.repo, f.id);
  }
}

// A linked worktree has its own HEAD and its own references; a repository whose ".git" is a file
// reads its folder elsewhere.
TEST(HistoryFingerprintCache, LinkedWorktreesAndGitFilesAreFollowed) {
  TestTime now;
  testing::RepoFixture f;
  f.ctx.clock = &now;
  commit_file(f.repo, "a", "a", "a");
  commit_file(f.repo, "b", "b", "b");
  const fs::path linked = f.dir.path / "linked";
  git(f.repo, {"worktree", "add", "-q", "-b", "wt", linked.string()});
  const std::string linked_id = repo::register_repo(f.ctx, linked);
  const fs::path separate = f.dir.path / "separate", separate_git = f.dir.path / "separate.git";
  testing::run({"git", "init", "-q", "-b", "main", "--separate-git-dir", separate_git.string(), separate.string()});
  commit_file(separate, "a", "a", "a");
  const std::string separate_id = repo::register_repo(f.ctx, separate);

  const fs::path linked_git = f.repo / ".git" / "worktrees" / "linked";
  auto settle = [&] {
    now.set_wall(trusted_from({f.repo / ".git", linked_git, separate_git}));
    expect_fresh_answers(f, linked, linked_id);
    expect_fresh_answers(f, separate, separate_id);
  };
  settle();
  const std::vector<Change> changes = {
      {"worktree HEAD detached",
       [&](const fs::path&) {
         git(linked, {"checkout", "-q", "--detach", "HEAD~1"});
       }},
      {"worktree's own reference",
       [&](const fs::path&) {
         git(linked, {"update-ref", "refs/worktree/x", "HEAD"});
       }},
      {"shared branch moved from the main worktree",
       [&](const fs::path&) {
         git(f.repo, {"update-ref", "refs/heads/wt", "main~1"});
       }},
      {"commit behind a .git file", [&](const fs::path&) { commit_file(separate, "c", "c", "c"); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::string linked_before = *history_fingerprint(f.ctx, linked_id, linked);
    const std::string separate_before = *history_fingerprint(f.ctx, separate_id, separate);
    change.make({});
    now.set_wall(system_clock::time_point(newest_ref_second({f.repo / ".git", linked_git, separate_git})));
    expect_fresh_answers(f, linked, linked_id);
    expect_fresh_answers(f, separate, separate_id);
    EXPECT_TRUE(*history_fingerprint(f.ctx, linked_id, linked) != linked_before ||
                *history_fingerprint(f.ctx, separate_id, separate) != separate_before);
    settle();
  }
}

// git on PATH behind a script that notes each start, for one scope.
struct CountedGit {
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  testing::TempDir bin;
  fs::path log = bin.path / "starts";
  CountedGit() {
    std::string real = testing::run({"sh", "-c", "command -v git"}).out;
    while (!real.empty() && real.back() == '\n') real.pop_back();
    std::ofstream(bin.path / "git") << "#!/bin/sh\necho >> '" << log.string() << "'\nexec '" << real << "' \"$@\"\n";
    fs::permissions(bin.path / "git", fs::perms::owner_all);
    ::setenv("PATH", (bin.path.string() + ":" + saved).c_str(), 1);
  }
  ~CountedGit() { ::setenv("PATH", saved.c_str(), 1); }
  std::size_t starts() const {
    std::ifstream in(log);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
};

TEST(HistoryFingerprintCache, UnchangedReferencesStartNoGit) {
  TestTime now;  // stands before the repository is written
  testing::RepoFixture f;
  f.ctx.clock = &now;
  commit_file(f.repo, "a", "a", "a");
  git(f.repo, {"tag", "-a", "-m", "m", "v1"});
  f.id = repo::register_repo(f.ctx, f.repo);
  // A linked worktree lists references only git can say; the main one's are read from the files.
  const fs::path linked = f.dir.path / "linked", linked_git = f.repo / ".git" / "worktrees" / "linked";
  git(f.repo, {"worktree", "add", "-q", "-b", "wt", linked.string()});
  const std::string linked_id = repo::register_repo(f.ctx, linked);
  CountedGit counted;
  const int64_t epoch = repo_epoch(f.svc, f.id);
  std::size_t started = counted.starts();
  const std::string fingerprint = served_fingerprint(f.svc, f.id);
  EXPECT_EQ(served_fingerprint(f.svc, f.id), fingerprint);
  EXPECT_EQ(counted.starts(), started);
  const std::string linked_fingerprint = served_fingerprint(f.svc, linked_id);
  // Freshly written references are not trusted yet: each call asks git.
  started = counted.starts();
  EXPECT_EQ(served_fingerprint(f.svc, linked_id), linked_fingerprint);
  EXPECT_GT(counted.starts(), started);

  // A nanosecond short of two whole seconds after the newest write, still each call asks git.
  now.set_wall(trusted_from({f.repo / ".git", linked_git}) - std::chrono::nanoseconds(1));
  started = counted.starts();
  EXPECT_EQ(served_fingerprint(f.svc, linked_id), linked_fingerprint);
  EXPECT_GT(counted.starts(), started);

  // From exactly then on the stamp vouches for the references.
  now.set_wall(trusted_from({f.repo / ".git", linked_git}));
  EXPECT_EQ(repo_epoch(f.svc, f.id), epoch);
  EXPECT_EQ(served_fingerprint(f.svc, linked_id), linked_fingerprint);  // kept from here on
  started = counted.starts();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(repo_epoch(f.svc, f.id), epoch);
    EXPECT_EQ(served_fingerprint(f.svc, f.id), fingerprint);
    EXPECT_EQ(served_fingerprint(f.svc, linked_id), linked_fingerprint);
  }
  EXPECT_EQ(counted.starts(), started);

  // A file outside the references changes nothing either; a moved branch does.
  testing::write(f.repo / "untracked", "x");
  EXPECT_EQ(repo_epoch(f.svc, f.id), epoch);
  EXPECT_EQ(counted.starts(), started);
  commit_file(f.repo, "b", "b", "b");
  EXPECT_NE(served_fingerprint(f.svc, f.id), fingerprint);
  started = counted.starts();
  EXPECT_NE(served_fingerprint(f.svc, linked_id), linked_fingerprint);
  EXPECT_GT(counted.starts(), started);
}

}  // namespace
}  // namespace ostrel::git_core::history
