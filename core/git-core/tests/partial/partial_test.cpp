// Partial-clone settings against git itself: Configure with a fetch on a full clone must leave the
// same promisor settings as a filtered clone, and the same missing objects as git's own filtered
// fetch on a twin; the repository must go on answering status, history and commit details.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "base/libgit2.h"
#include "history/page.h"
#include "ostrel/common/testing/ports.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::partial {
namespace {

using namespace gitclient::v1;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

// Made during static initialisation, before a test suite is set up. SetUpTestSuite already commits
// with git, which fails without an author identity.
const auto kPartialEnv = testing::GitEnvironment().own_home().test_identity().own_repository().add();

// Returns git's output as it is: a set value ends with a newline, and an unset key gives an empty
// string, which the tests use to show that nothing was written. Git ignores case in the last part
// of a key, so "partialclonefilter" also finds "partialCloneFilter".
std::string config_of(const fs::path& repo, const std::string& key) {
  return run({"git", "config", "--get", key}, repo).out;
}

// `git rev-list --objects --missing=print --all`, sorted.
std::string objects_of(const fs::path& repo) {
  // With --missing=print git lists an absent object with a leading "?" instead of failing or
  // fetching it. Sorting makes two clones comparable whatever order the walk took.
  std::istringstream in(run({"git", "rev-list", "--objects", "--missing=print", "--all"}, repo).out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

struct PartialFixture : ::testing::Test {
  // The seed: "main" with one commit, "later" one commit ahead with new and changed blobs.
  static inline std::unique_ptr<TempDir> seed_dir;
  static void SetUpTestSuite() {
    seed_dir = std::make_unique<TempDir>();
    fs::path s = seed_dir->path / "seed";
    init_repo(s);
    testing::write(s / "a.txt", "a\n");
    testing::write(s / "dir/b.txt", "b\n");
    git(s, {"add", "-A"});
    git(s, {"commit", "-q", "-m", "first"});
    git(s, {"checkout", "-q", "-b", "later"});
    // One changed and one new file: the two entries that the commit details are later expected to
    // list.
    testing::write(s / "a.txt", "a changed\n");
    testing::write(s / "dir/c.txt", "c\n");
    git(s, {"add", "-A"});
    git(s, {"commit", "-q", "-m", "second"});
  }
  static void TearDownTestSuite() { seed_dir.reset(); }

  TempDir dir;
  TempDir run_dir;
  ServiceContext ctx;
  // Built from ctx, so ctx has to stay declared above it; members are initialised in the order of
  // declaration.
  service::PartialCloneServiceImpl svc{ctx};
  fs::path seed, bare, work;
  std::string id;
  grpc::ServerContext rpc_ctx;

  void SetUp() override {
    init_context(ctx, run_dir.path);
    seed = seed_dir->path / "seed";
    bare = dir.path / "server.git";
    git(dir.path, {"init", "-q", "--bare", bare.string()});
    // Without this setting the server does not offer filtering, and git would fetch every blob
    // with only a warning.
    git(bare, {"config", "uploadpack.allowFilter", "true"});
    // Only "main" is pushed, so the clones made in SetUp hold all of its objects and none of those
    // that belong to "later".
    git(seed, {"push", "-q", bare.string(), "main"});
    work = clone_full("work");
    id = repo::register_repo(ctx, work);
  }
  fs::path clone_full(const std::string& name) {
    git(dir.path, {"clone", "-q", "file://" + bare.string(), name});
    return dir.path / name;
  }
  // Call this after the clones are made and before the filtered fetch. A full clone made later
  // would already own the new blobs, and the fetch would leave nothing missing.
  void publish_later() { git(seed, {"push", "-q", bare.string(), "later"}); }

  grpc::Status configure(const std::string& remote, const std::string& filter, bool fetch_now,
                         const std::string& repo_id) {
    PartialConfigureRequest req;
    req.mutable_repo_id()->set_value(repo_id);
    req.set_remote(remote);
    req.set_filter(filter);
    req.set_fetch_now(fetch_now);
    OperationProgress resp;
    auto st = svc.Configure(&rpc_ctx, &req, &resp);
    // The progress reply is checked here for each successful call, so the tests need to look only
    // at the status and the repository.
    if (st.ok()) testing::expect_finished_in_one_step(resp, "partial:configure");
    return st;
  }
  grpc::Status configure(const std::string& remote, const std::string& filter, bool fetch_now) {
    return configure(remote, filter, fetch_now, id);
  }
};

TEST_F(PartialFixture, PartialConfigureMatchesGit) {
  // Cloned before publish_later(), like `work`, so that both start from the same objects and
  // differ only in who runs the filtered fetch.
  fs::path twin = clone_full("twin");
  git(dir.path, {"clone", "-q", "--filter=blob:none", "file://" + bare.string(), "filtered"});
  publish_later();
  // The empty remote name stands for origin, and the spaces around the filter must not reach the
  // configuration.
  ASSERT_TRUE(configure("", "  blob:none ", true).ok());

  // The promisor settings a filtered clone has.
  for (const char* key : {"remote.origin.promisor", "remote.origin.partialclonefilter"})
    EXPECT_EQ(config_of(work, key), config_of(dir.path / "filtered", key)) << key;
  EXPECT_EQ(config_of(work, "core.partialclonefilter"), "blob:none\n");

  // The objects git's own filtered fetch leaves: the new blobs stay on the server.
  git(twin, {"config", "remote.origin.promisor", "true"});
  git(twin, {"config", "remote.origin.partialCloneFilter", "blob:none"});
  git(twin, {"config", "core.partialCloneFilter", "blob:none"});
  git(twin, {"fetch", "-q", "--filter=blob:none", "origin"});
  std::string objects = objects_of(work);
  EXPECT_EQ(objects, objects_of(twin));
  // A line starting with "?" proves that something was left out; two complete clones would also
  // have compared equal.
  EXPECT_NE(objects.find("\n?"), std::string::npos) << objects;

  // The repository still answers.
  service::RepositoryServiceImpl repos(ctx);
  StatusRequest status_req;
  status_req.mutable_repo_id()->set_value(id);
  StatusUpdate status;
  auto st = repos.GetStatusSnapshot(&rpc_ctx, &status_req, &status);
  ASSERT_TRUE(st.ok()) << st.error_message();
  // The checkout is on "main", whose blobs are all present, so the missing ones must not show up
  // as changes.
  EXPECT_EQ(status.changes_size(), 0);
  GetCommitDetailsRequest details_req;
  details_req.mutable_repo_id()->set_value(id);
  // The output is a 40-digit id and a newline; the cut removes the newline.
  details_req.set_commit_sha(run({"git", "rev-parse", "origin/later"}, work).out.substr(0, 40));
  CommitDetailsResponse details;
  st = repos.GetCommitDetails(&rpc_ctx, &details_req, &details);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(details.message().substr(0, 6), "second");
  // These are a.txt and dir/c.txt, reported for a commit whose new blobs were left on the server.
  EXPECT_EQ(details.files_changed_size(), 2);
  auto opened = open_repository(work);
  ASSERT_TRUE(opened.ok());
  auto page = history::collect_history_entries(ctx, opened->get(), id, 10, "", "origin/later");
  ASSERT_TRUE(page.ok()) << page.error().message;
  // "later" holds "first" and "second", well within the limit of 10, so a shorter page would mean
  // that the walk broke off.
  EXPECT_EQ(page->size(), 2u);
}

TEST_F(PartialFixture, PartialRemoteTrimmedAndNoFetchByDefault) {
  git(work, {"remote", "add", "up", "file://" + bare.string()});
  // The name is trimmed before it becomes part of a key; otherwise the settings would land under a
  // remote that does not exist.
  ASSERT_TRUE(configure(" up\t", "tree:0", false).ok());
  EXPECT_EQ(config_of(work, "remote.up.promisor"), "true\n");
  EXPECT_EQ(config_of(work, "remote.up.partialclonefilter"), "tree:0\n");
  EXPECT_EQ(config_of(work, "core.partialclonefilter"), "tree:0\n");
  EXPECT_EQ(run({"git", "for-each-ref", "refs/remotes/up"}, work).out, "");  // no fetch ran
  EXPECT_EQ(config_of(work, "remote.origin.promisor"), "");
}

TEST_F(PartialFixture, PartialRefusalsBeforeAnyGit) {
  struct Case {
    std::string repo_id, remote, filter;
    grpc::StatusCode code;
    std::string message;
  };
  // The first row is wrong twice, with an unknown id and a blank filter, and fixes the order: the
  // repository is looked up before the filter is checked. A remote name with a leading dash is
  // refused because git would take it for an option.
  const std::vector<Case> cases = {
      {"nope", "", " ", grpc::StatusCode::NOT_FOUND, "repository not opened in this session"},
      {id, "", " \t", grpc::StatusCode::INVALID_ARGUMENT, "filter is required"},
      {id, "--upload-pack=x", "blob:none", grpc::StatusCode::INVALID_ARGUMENT, "remote name must not begin with \"-\""},
  };
  for (const auto& c : cases) {
    auto st = configure(c.remote, c.filter, true, c.repo_id);
    EXPECT_EQ(st.error_code(), c.code) << c.message;
    EXPECT_EQ(st.error_message(), c.message);
  }
  // A request with no id set is told apart from one with an unknown id.
  PartialConfigureRequest no_id;
  OperationProgress resp;
  EXPECT_EQ(svc.Configure(&rpc_ctx, &no_id, &resp).error_message(), "repo_id is required");
  // The refused calls named the registered repository too, so an empty value shows that they
  // stopped before writing any setting.
  EXPECT_EQ(config_of(work, "core.partialclonefilter"), "");
}

TEST_F(PartialFixture, PartialUnreachableRemoteKeepsKeys) {
  git(work, {"remote", "add", "gone", "file://" + (dir.path / "no-such.git").string()});
  // The remote exists in the configuration but its folder does not, so the checks pass and the
  // fetch is what fails. The settings are written before the fetch and stay after the failure, as
  // the last three checks show.
  auto st = configure("gone", "blob:none", true);
  ASSERT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  std::string prefix = "GIT.PARTIAL.CONFIGURE_FAILED: " + work.string() + " -> ";
  ASSERT_EQ(st.error_message().substr(0, prefix.size()), prefix) << st.error_message();
  // Past the prefix the text is git's own, so only the path it complains about is looked for.
  EXPECT_NE(st.error_message().find("no-such.git"), std::string::npos) << st.error_message();
  EXPECT_EQ(config_of(work, "remote.gone.promisor"), "true\n");
  EXPECT_EQ(config_of(work, "remote.gone.partialclonefilter"), "blob:none\n");
  EXPECT_EQ(config_of(work, "core.partialclonefilter"), "blob:none\n");
}

// The filtered fetch over git's own protocol on loopback.
TEST_F(PartialFixture, PartialFetchOverGitDaemon) {
  int port = ::ostrel::testing::free_loopback_port();
  // The base path maps "/server.git" in the URL to server.git in this test's folder. --export-all
  // serves it without the marker file that the daemon otherwise demands in each repository.
  testing::ChildProcess daemon(
      {"git", "daemon", "--export-all", "--reuseaddr", "--listen=127.0.0.1", "--port=" + std::to_string(port),
       "--base-path=" + dir.path.string(), dir.path.string()},
      {"GIT_CONFIG_NOSYSTEM=1"});
  // The child starts on its own time; fetching before it listens would fail with a refused
  // connection.
  ASSERT_TRUE(::ostrel::testing::wait_for_loopback_port(port));
  publish_later();
  git(work, {"remote", "add", "daemon", "git://127.0.0.1:" + std::to_string(port) + "/server.git"});
  auto st = configure("daemon", "blob:none", true);
  ASSERT_TRUE(st.ok()) << st.error_message();
  // The ref shows that the fetch brought the new branch, and the next line that its blobs were
  // filtered out on the way.
  EXPECT_NE(run({"git", "for-each-ref", "refs/remotes/daemon/later"}, work).out, "");
  EXPECT_NE(objects_of(work).find("\n?"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::git_core::partial
