// Sparse profiles against git itself: the service applies a profile to one clone, git applies the
// same patterns to an identical twin, and both must end with the same sparse state and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "sparse/profile_file.h"
#include "status/engine.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::sparse {
namespace {

using namespace gitclient::v1;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

// Nothing reads this constant. It is here for its initialiser, which runs as the program starts
// and prepares the environment for the git commands below.
const auto kSparseEnv = testing::GitEnvironment().own_home().test_identity().own_repository().add();

// What git reports of a working tree's sparse state, and which files are on disk.
std::string sparse_state(const fs::path& repo) {
  // Paths are collected relative to the repository, so that two clones in different folders can
  // give equal text.
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".git") {
      // Each clone has its own git folder, which is not part of the comparison. Recursion is
      // switched off through the iterator, which is why the loop handles it by hand.
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), repo).string());
  }
  // Directory iteration has no defined order, so without sorting two equal trees could compare as
  // different.
  std::sort(files.begin(), files.end());
  std::string listed;
  for (const auto& f : files) listed += f + "\n";
  // The parts are labelled so that a mismatch shows where it lies. `git config --get` prints
  // nothing for a missing key, so a missing setting differs from "false". `ls-files -t` marks the
  // entries that are left out of the working tree, which a listing of the disk alone cannot show.
  return "list:\n" + run({"git", "sparse-checkout", "list"}, repo).out +
         "cone: " + run({"git", "config", "--get", "core.sparseCheckoutCone"}, repo).out +
         "sparse: " + run({"git", "config", "--get", "core.sparseCheckout"}, repo).out + "ls-files:\n" +
         run({"git", "ls-files", "-t"}, repo).out + "files:\n" + listed;
}

// Calls the service's methods as plain functions, without a server or channel. Each test gets two
// identical clones: `work` is registered and changed by the service, `twin` is changed by git
// itself.
struct SparseFixture : ::testing::Test {
  TempDir dir;
  TempDir run_dir;
  ServiceContext ctx;
  // Built from `ctx`, so it has to stay declared after it. The context is filled only later, by
  // `init_context` in SetUp.
  service::SparseServiceImpl svc{ctx};
  fs::path seed, work, twin;
  std::string id;
  grpc::ServerContext rpc_ctx;

  // One seed repository for the whole suite; every test clones it afresh.
  static inline std::unique_ptr<TempDir> seed_dir;
  static void SetUpTestSuite() {
    seed_dir = std::make_unique<TempDir>();
    // The files cover the cases cone mode tells apart: one at the top level, a folder with a
    // nested folder, and two siblings. With "a" chosen, top.md and all of a/ stay while b/ and c/
    // go.
    fs::path s = seed_dir->path / "seed";
    init_repo(s);
    for (const char* f : {"top.md", "a/one.txt", "a/deep/two.txt", "b/three.txt", "c/four.md"})
      testing::write(s / f, std::string(f) + "\n");
    git(s, {"add", "-A"});
    git(s, {"commit", "-q", "-m", "files"});
  }
  // Removes the folder when the suite ends instead of leaving that to the destruction of statics
  // at program exit.
  static void TearDownTestSuite() { seed_dir.reset(); }

  void SetUp() override {
    // The order matters: the context must be ready and the clone must exist before the repository
    // can be registered.
    init_context(ctx, run_dir.path);
    seed = seed_dir->path / "seed";
    work = dir.path / "work";
    twin = dir.path / "twin";
    git(dir.path, {"clone", "-q", seed.string(), work.string()});
    git(dir.path, {"clone", "-q", seed.string(), twin.string()});
    id = repo::register_repo(ctx, work);
  }

  // A success also has its reply checked here, so the tests look only at the status. The id is a
  // parameter because some tests use another repository or an unknown one.
  grpc::Status set(const std::vector<std::string>& patterns, bool cone, const std::string& repo_id) {
    SetSparseProfileRequest req;
    req.mutable_repo_id()->set_value(repo_id);
    for (const auto& p : patterns) req.add_patterns(p);
    req.set_cone(cone);
    OperationProgress resp;
    auto st = svc.SetProfile(&rpc_ctx, &req, &resp);
    if (st.ok()) testing::expect_finished_in_one_step(resp, "sparse:set");
    return st;
  }
  grpc::Status set(const std::vector<std::string>& patterns, bool cone) { return set(patterns, cone, id); }
  // Without `st` a failed call fails the test on the spot; with it the status is handed to the
  // caller to judge.
  SparseProfileResponse get(grpc::Status* st = nullptr) {
    GetSparseProfileRequest req;
    req.mutable_repo_id()->set_value(id);
    SparseProfileResponse resp;
    auto s = svc.GetProfile(&rpc_ctx, &req, &resp);
    if (st) *st = s;
    else EXPECT_TRUE(s.ok()) << s.error_message();
    return resp;
  }
  // Takes the id as an argument so that ids which were never registered can be asked about too.
  std::vector<std::string> names(const std::string& repo_id) {
    ListProfilesRequest req;
    req.mutable_repo_id()->set_value(repo_id);
    ListProfilesResponse resp;
    EXPECT_TRUE(svc.ListProfiles(&rpc_ctx, &req, &resp).ok());
    return {resp.profile_names().begin(), resp.profile_names().end()};
  }
  fs::path profile_file() const { return run_dir.path / "sparse_profiles" / (id + ".json"); }
};

std::vector<std::string> patterns_of(const SparseProfileResponse& r) {
  return {r.patterns().begin(), r.patterns().end()};
}

TEST_F(SparseFixture, SparseSetMatchesGitInBothModes) {
  struct Case {
    std::vector<std::string> given;
    std::string git_input;
    bool cone;
    std::string file;
  };
  // `given` is what the caller sends and `git_input` what should be left of it: in the first case
  // "  a\t" is trimmed to "a" and the empty entry is dropped. `file` fixes the stored text
  // exactly, down to the indentation, the order of the patterns and the missing newline at the
  // end.
  const std::vector<Case> cases = {
      {{"  a\t", "", "c"},
       "a\nc\n",
       true,
       "{\n  \"active\": \"default\",\n  \"profiles\": {\n    \"default\": {\n      \"patterns\": [\n        \"a\",\n"
       "        \"c\"\n      ],\n      \"cone\": true\n    }\n  }\n}"},
      {{"/*.md", " ", "/a/deep/", "!/c/"},
       "/*.md\n/a/deep/\n!/c/\n",
       false,
       "{\n  \"active\": \"default\",\n  \"profiles\": {\n    \"default\": {\n      \"patterns\": [\n        \"/*.md\",\n"
       "        \"/a/deep/\",\n        \"!/c/\"\n      ],\n      \"cone\": false\n    }\n  }\n}"},
  };
  // Both cases run on the same clones without a reset, so the second also covers the switch from
  // cone mode to plain patterns and the replacement of a stored profile.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.git_input);
    ASSERT_TRUE(set(c.given, c.cone).ok());
    std::vector<std::string> args{"git", "sparse-checkout", "set"};
    // Current git takes cone mode as its default, so the other mode has to be asked for.
    if (!c.cone) args.push_back("--no-cone");
    args.push_back("--stdin");
    ASSERT_EQ(run(args, twin, c.git_input).status, 0);
    // Both settings are part of what `sparse_state` compares, so the twin gets them explicitly.
    git(twin, {"config", "core.sparseCheckout", "true"});
    git(twin, {"config", "core.sparseCheckoutCone", c.cone ? "true" : "false"});
    EXPECT_EQ(sparse_state(work), sparse_state(twin));
    EXPECT_EQ(read_file(profile_file()), c.file);
    auto back = get();
    std::vector<std::string> expected;
    // Rebuilds the expected list from the input by hand: blank entries are left out and the one
    // padded pattern is trimmed, so the first case gives "a", "c".
    for (const auto& p : c.given)
      if (!p.empty() && p != " ") expected.push_back(p == "  a\t" ? "a" : p);
    EXPECT_EQ(patterns_of(back), expected);
    EXPECT_EQ(back.cone(), c.cone);
  }
}

TEST_F(SparseFixture, SparseRefusalsComeBeforeAnyGit) {
  auto blank = set({"", "  ", "\t"}, true);
  EXPECT_EQ(blank.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(blank.error_message(), "Sparse profile requires at least one pattern");
  // `git config --get` exits with 1 when the key does not exist, so this shows that the setting
  // was never written, not merely that it is off.
  EXPECT_EQ(run({"git", "config", "--get", "core.sparseCheckout"}, work).status, 1);
  EXPECT_FALSE(fs::exists(profile_file()));

  // The pattern is valid here, so only the id can be the reason for the refusal.
  auto unknown = set({"a"}, true, "no-such-id");
  EXPECT_EQ(unknown.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(unknown.error_message(), "repository not opened in this session");
  SetSparseProfileRequest no_id;
  OperationProgress resp;
  // This request lacks patterns as well as an id. The message names the id, so that check comes
  // first.
  EXPECT_EQ(svc.SetProfile(&rpc_ctx, &no_id, &resp).error_message(), "repo_id is required");
  GetSparseProfileRequest get_no_id;
  SparseProfileResponse got;
  EXPECT_EQ(svc.GetProfile(&rpc_ctx, &get_no_id, &got).error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  ListProfilesRequest list_no_id;
  ListProfilesResponse listed;
  EXPECT_EQ(svc.ListProfiles(&rpc_ctx, &list_no_id, &listed).error_message(), "repo_id is required");
}

TEST_F(SparseFixture, SparseGitFailureIsReportedWithItsText) {
  // git cannot write the sparse-checkout file: the settings before it stay, nothing is stored.
  testing::write(work / ".git" / "info" / "sparse-checkout.lock", "");
  // git takes a lock file before it rewrites sparse-checkout, and the one placed above is already
  // there, so its write fails whatever the patterns are.
  auto st = set({"a"}, true);
  ASSERT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  std::string prefix = "GIT.SPARSE.APPLY_FAILED: " + work.string() + " -> ";
  EXPECT_EQ(st.error_message().substr(0, prefix.size()), prefix) << st.error_message();
  // The prefix alone is not enough: some text has to follow the arrow to say what went wrong.
  EXPECT_GT(st.error_message().size(), prefix.size());
  // Together these two lines fix the order of the steps: the setting is switched on first, and the
  // profile is stored only after git has succeeded.
  EXPECT_EQ(run({"git", "config", "--get", "core.sparseCheckout"}, work).out, "true\n");
  EXPECT_FALSE(fs::exists(profile_file()));
}

TEST_F(SparseFixture, SparseGetProfileFallsBackToTheRepository) {
  // An ordinary clone with no sparse set-up gives no patterns and reports cone mode as on.
  auto none = get();
  EXPECT_TRUE(patterns_of(none).empty());
  EXPECT_TRUE(none.cone());

  // git's own cone set-up, no profile file: its lines verbatim.
  git(work, {"sparse-checkout", "set", "--cone", "a"});
  // git keeps this setting in the per-worktree config, so it has to be removed there. With the key
  // gone, the next read shows that a missing value counts as cone mode.
  git(work, {"config", "--worktree", "--unset", "core.sparseCheckoutCone"});
  auto from_git = get();
  // These are the lines git stores for the cone folder "a": the top level, minus its folders, plus
  // a/. `git sparse-checkout list` would print just "a", so the answer comes from the stored
  // patterns.
  EXPECT_EQ(patterns_of(from_git), (std::vector<std::string>{"/*", "!/*/", "/a/"}));
  EXPECT_TRUE(from_git.cone());
  // Written without --worktree, so it goes to the repository's shared config. It takes effect
  // because the per-worktree value was removed above.
  git(work, {"config", "core.sparseCheckoutCone", "false"});
  EXPECT_FALSE(get().cone());

  // An unreadable file (a profile without "cone") counts as none; the next set replaces it.
  EXPECT_TRUE(
      write_file_atomic(
          profile_file(),
          R"({"active":"default","profiles":{"default":{"patterns":["x"]},"keep":{"patterns":[],"cone":true}}})")
          .ok());
  // One faulty profile spoils the whole file: "keep" is well formed, yet it is not listed either,
  // and the patterns come from the repository again.
  EXPECT_EQ(patterns_of(get()), (std::vector<std::string>{"/*", "!/*/", "/a/"}));
  EXPECT_EQ(names(id), (std::vector<std::string>{"default"}));
  ASSERT_TRUE(set({"b"}, true).ok());
  // "keep" is gone after the set, so an unreadable file is replaced as a whole and not merged.
  EXPECT_EQ(names(id), (std::vector<std::string>{"default"}));
  // A duplicated key is as unreadable as a missing one.
  EXPECT_FALSE(parse_sparse_profiles(R"({"active":"a","active":"b","profiles":{}})").ok());
  // An unknown key is ignored, unlike a missing or a repeated one.
  EXPECT_TRUE(parse_sparse_profiles(R"({"active":"a","profiles":{},"extra":1})").ok());
}

TEST_F(SparseFixture, SparseActiveProfileIsReplacedOthersKept) {
  EXPECT_TRUE(write_file_atomic(profile_file(), R"({"active":"work","profiles":{"work":{"patterns":["a"],"cone":true},)"
                                                R"("other":{"patterns":["c"],"cone":false}}})")
                  .ok());
  EXPECT_EQ(patterns_of(get()), (std::vector<std::string>{"a"}));
  // The request names no profile, so the change goes to the active one, "work", and no "default"
  // is added.
  ASSERT_TRUE(set({"b"}, true).ok());
  auto file = load_sparse_profiles_file(ctx, id);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->active, "work");
  EXPECT_EQ(file->profiles["work"].patterns, (std::vector<std::string>{"b"}));
  EXPECT_EQ(file->profiles["other"].patterns, (std::vector<std::string>{"c"}));
  EXPECT_EQ(patterns_of(get()), (std::vector<std::string>{"b"}));
  // The names come back sorted: the file above listed "work" before "other".
  EXPECT_EQ(names(id), (std::vector<std::string>{"other", "work"}));
  // Any id is answered, registered or not, with or without a file.
  EXPECT_EQ(names("never-registered"), (std::vector<std::string>{"default"}));
  EXPECT_TRUE(write_file_atomic(run_dir.path / "sparse_profiles" / "broken.json", "{not json").ok());
  EXPECT_EQ(names("broken"), (std::vector<std::string>{"default"}));
  // An id with a slash gets the same answer as one without a file.
  EXPECT_EQ(names("a/b"), (std::vector<std::string>{"default"}));
}

// A partial clone made by git turns on extensions.worktreeConfig; the profile leaves it on, and
// the repository still opens and shows no phantom deletions.
TEST_F(SparseFixture, SparsePartialCloneKeepsWorktreeConfig) {
  fs::path bare = dir.path / "server.git";
  git(dir.path, {"clone", "-q", "--bare", seed.string(), bare.string()});
  // The server side has to allow filters, or the clone below would receive all file contents and
  // not be partial.
  git(bare, {"config", "uploadpack.allowFilter", "true"});
  fs::path partial = dir.path / "partial";
  git(dir.path, {"clone", "-q", "--filter=blob:none", "--sparse", "file://" + bare.string(), partial.string()});
  std::string pid = repo::register_repo(ctx, partial);
  ASSERT_TRUE(set({"a"}, true, pid).ok());
  EXPECT_EQ(run({"git", "config", "--get", "extensions.worktreeConfig"}, partial).out, "true\n");
  EXPECT_EQ(run({"git", "sparse-checkout", "list"}, partial).out, "a\n");
  // The clone left out file contents that it did not need, so widening the profile has to fetch
  // this one from the bare repository.
  EXPECT_TRUE(fs::exists(partial / "a" / "deep" / "two.txt"));
  EXPECT_FALSE(fs::exists(partial / "b"));
  auto opened = open_repository(partial);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  // Files outside the profile are in the index but not on disk. They must not be reported as
  // deleted, neither by the service's own status nor by git below.
  auto changes = status::collect_status_changes(ctx, opened->get());
  ASSERT_TRUE(changes.ok()) << changes.error().message;
  EXPECT_TRUE(changes->empty());
  EXPECT_EQ(run({"git", "status", "--porcelain"}, partial).out, "");
}

// A clone request with sparse patterns ends with git's view of those patterns.
TEST_F(SparseFixture, SparseCloneAppliesItsPatterns) {
  // Runs on the fixture's context, so the clone is registered in the same run directory that is
  // checked at the end.
  service::RepositoryServiceImpl repos(ctx);
  CloneRequest req;
  req.set_url("file://" + seed.string());
  req.set_path((dir.path / "cloned").string());
  // The spaces are there to be trimmed: git must list "b" afterwards.
  req.add_sparse_patterns(" b ");
  req.set_sparse_cone(true);
  CloneResponse resp;
  auto st = repos.CloneRepo(&rpc_ctx, &req, &resp);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(run({"git", "sparse-checkout", "list"}, dir.path / "cloned").out, "b\n");
  EXPECT_TRUE(fs::exists(dir.path / "cloned" / "b" / "three.txt"));
  EXPECT_FALSE(fs::exists(dir.path / "cloned" / "a"));
  // Cloning stores no profile.
  EXPECT_FALSE(fs::exists(run_dir.path / "sparse_profiles" / (resp.repo_id().value() + ".json")));
}

}  // namespace
}  // namespace ostrel::git_core::sparse
