// Repository registry: ids that survive restarts, one id per canonical path, and the lookups
// every request goes through.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "context/context.h"
#include "repo/registry.h"
#include "context/request_checks.h"
#include "ostrel/common/atomic_file.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::repo;
using namespace ostrel::git_core::testing;

namespace {

// `run` is built from `tmp`, so `tmp` has to stay declared first. Tests may also set up a second
// context over `run` to play a restart.
struct Registry : ::testing::Test {
  TempDir tmp;
  fs::path run = tmp.path / "run";
  ServiceContext ctx;
  void SetUp() override { init_context(ctx, run); }
};

TEST_F(Registry, NewIdIsUuidV4AndPersistsCanonicalPath) {
  init_repo(tmp.path / "repo");
  fs::create_directory_symlink(tmp.path / "repo", tmp.path / "link");
  std::string id = register_repo(ctx, tmp.path / "link");
  // The third group starts with the version digit 4, the fourth with 8, 9, a or b, which are the
  // values its two variant bits allow.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  // The map keeps the path as given; the file the resolved one, without a line feed.
  EXPECT_EQ(repo_path_from_id(ctx, id), tmp.path / "link");
  EXPECT_EQ(ostrel::read_file(run / "repos" / (id + ".path")), (tmp.path / "repo").string());
}

TEST_F(Registry, SamePathKeepsItsIdInProcessAndAfterRestart) {
  init_repo(tmp.path / "repo");
  fs::create_directory_symlink(tmp.path / "repo", tmp.path / "link");
  std::string id = register_repo(ctx, tmp.path / "repo");
  EXPECT_EQ(register_repo(ctx, tmp.path / "repo"), id);
  EXPECT_EQ(register_repo(ctx, tmp.path / "link"), id);
  EXPECT_EQ(register_repo(ctx, tmp.path / "repo" / "."), id);

  // A second context on the same run directory stands for a new process. It shares no memory with
  // `ctx`, so the old id can only come from the files.
  ServiceContext restarted;
  init_context(restarted, run);
  EXPECT_EQ(register_repo(restarted, tmp.path / "link"), id);
  EXPECT_EQ(find_repo_id_by_path(restarted, tmp.path / "link"), id);

  init_repo(tmp.path / "other");
  EXPECT_NE(register_repo(restarted, tmp.path / "other"), id);
  EXPECT_EQ(fs::directory_iterator(run / "repos") == fs::directory_iterator(), false);
  // Six registrations were made over both contexts, five of them spellings of "repo" and one of
  // "other", so two files remain: one for each canonical path.
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(run / "repos")) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(Registry, ConcurrentRegistrationsOfOnePathAgree) {
  init_repo(tmp.path / "repo");
  std::vector<std::string> ids(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the first thread starts, so no element moves, and each
  // thread writes only its own. The ids are read after every join.
  for (auto& slot : ids) threads.emplace_back([&] { slot = register_repo(ctx, tmp.path / "repo"); });
  for (auto& t : threads) t.join();
  for (const auto& id : ids) EXPECT_EQ(id, ids[0]);
}

TEST_F(Registry, LookupsAfterRestartReadTheRegistryFile) {
  struct Case {
    const char* content;
    // `nullopt` means that the id is unknown; an empty string is a value of its own.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/srv/repo\n", "/srv/repo"},
      {"  \n\t", ""},  // white space only: an empty path, not "unknown"
      {"/srv/a b", "/srv/a b"},
      {"\xff\xfe", std::nullopt},  // not UTF-8
  };
  // Every row gets a new id, id0 to id3, so an answer remembered from one row cannot serve the
  // next.
  int n = 0;
  for (const auto& c : cases) {
    std::string id = "id" + std::to_string(n++);
    EXPECT_TRUE(ostrel::write_file_atomic(run / "repos" / (id + ".path"), c.content).ok());
    // The line feed at the end is dropped and the blank inside "/srv/a b" stays. The lookup does
    // not ask whether the folder exists.
    EXPECT_EQ(load_repo_path_from_registry(ctx, id), c.expected) << c.content;
    auto p = repo_path_from_id(ctx, id);
    EXPECT_EQ(p.has_value(), c.expected.has_value());
  }
}

TEST_F(Registry, MemoryAnswersAfterFileIsGoneAndBadIdsNameNoFile) {
  init_repo(tmp.path / "repo");
  std::string id = register_repo(ctx, tmp.path / "repo");
  // With the file gone, only the map in memory can still answer for this id.
  fs::remove(run / "repos" / (id + ".path"));
  EXPECT_EQ(repo_path_from_id(ctx, id), tmp.path / "repo");

  // An id that climbs out of "repos" reads nothing, even when the file it names exists.
  EXPECT_TRUE(ostrel::write_file_atomic(run / "escape.path", "/etc").ok());
  // The length 3 keeps the NUL and the "y"; built from the bare literal, the string would end at
  // "x" and be an ordinary id.
  for (const std::string& bad : std::vector<std::string>{"../escape", "a/b", std::string("x\0y", 3), "", ".."})
    EXPECT_FALSE(repo_path_from_id(ctx, bad).has_value()) << bad;
  EXPECT_FALSE(repo_path_from_id(ctx, "unknown").has_value());
  EXPECT_FALSE(repo_settings_file(ctx, "sparse_profiles", "../x", ".json").has_value());
  // The file path is put together from folder, id and extension; nothing in this test has written
  // that file.
  EXPECT_EQ(repo_settings_file(ctx, "sparse_profiles", id, ".json"), run / "sparse_profiles" / (id + ".json"));
  EXPECT_TRUE(fs::is_directory(run / "repos"));
}

// The first two files hold the right path under the wrong extension, and the match is
// case-sensitive, so ".PATH" does not count.
TEST_F(Registry, ReverseLookupIgnoresOtherExtensions) {
  EXPECT_TRUE(ostrel::write_file_atomic(run / "repos" / "a.PATH", (tmp.path).string()).ok());
  EXPECT_TRUE(ostrel::write_file_atomic(run / "repos" / "b.txt", (tmp.path).string()).ok());
  EXPECT_FALSE(find_repo_id_by_path(ctx, tmp.path).has_value());
  EXPECT_TRUE(ostrel::write_file_atomic(run / "repos" / "c.path", (tmp.path).string() + "\n").ok());
  // The id is the file name without ".path". The file appeared after a lookup that found nothing,
  // so a miss must not be remembered.
  EXPECT_EQ(find_repo_id_by_path(ctx, tmp.path), "c");
}

TEST_F(Registry, WorktreeRegistryIsCompactJson) {
  persist_worktree_registry(ctx, "r1", {"/a/b", "/c \"q\""});
  EXPECT_EQ(ostrel::read_file(run / "worktrees" / "r1.json"), R"({"worktrees":["/a/b","/c \"q\""]})");
  // An empty list is still written out, as an empty array.
  persist_worktree_registry(ctx, "r2", {});
  EXPECT_EQ(ostrel::read_file(run / "worktrees" / "r2.json"), R"({"worktrees":[]})");
  // Taken literally, this id would lead from run/worktrees up to run/r3.json.
  persist_worktree_registry(ctx, "../r3", {"/x"});
  EXPECT_FALSE(fs::exists(run / "r3.json"));
}

// The caller's text set decides the wording and the cause decides the status code: no id is
// INVALID_ARGUMENT, an unknown one NOT_FOUND. `ref` is checked only after success.
TEST_F(Registry, ResolveRepoGivesTheFamilyStatuses) {
  init_repo(tmp.path / "repo");
  gitclient::v1::StatusRequest req;
  service::RepoRef ref;
  grpc::Status s = service::resolve_repo(ctx, req, service::kFoundRepoTexts, &ref);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(s.error_message(), "repo_id required");
  req.mutable_repo_id()->set_value("nope");
  s = service::resolve_repo(ctx, req, service::kSessionRepoTexts, &ref);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(s.error_message(), "repository not opened in this session");
  req.mutable_repo_id()->set_value(register_repo(ctx, tmp.path / "repo"));
  ASSERT_TRUE(service::resolve_repo(ctx, req, service::kOpenRepoTexts, &ref).ok());
  EXPECT_EQ(ref.path, tmp.path / "repo");
  EXPECT_EQ(ref.id, req.repo_id().value());
}

}  // namespace

namespace {

// Paths that name no repository, or the same one twice, through the service.
struct OpenPaths : ::testing::Test {
  // The service has a run directory of its own, apart from `tmp`, so repositories made by a test
  // never mix with the registry files it counts.
  ServiceFixture f;
  TempDir tmp;
  gitclient::v1::OpenRepoResponse resp;
  grpc::Status open(const std::string& path) {
    gitclient::v1::OpenRepoRequest req;
    req.set_path(path);
    // `resp` is shared by all calls of a test; without the clear, a failed call could leave the id
    // of an earlier one behind.
    resp.Clear();
    return f.svc.OpenRepo(nullptr, &req, &resp);
  }
  grpc::Status init(const std::string& path) {
    gitclient::v1::InitRepoRequest req;
    req.set_path(path);
    resp.Clear();
    return f.svc.InitRepo(nullptr, &req, &resp);
  }
};

TEST_F(OpenPaths, GitFolderNamesItsWorkingDirectory) {
  init_repo(tmp.path / "repo");
  ASSERT_TRUE(open((tmp.path / "repo").string()).ok());
  const std::string id = resp.repo_id().value();
  // The second path ends in a separator, because appending "" adds one; both spellings must lead
  // to the id of the working directory.
  for (const fs::path& p : {tmp.path / "repo" / ".git", tmp.path / "repo" / ".git" / ""}) {
    ASSERT_TRUE(open(p.string()).ok()) << p;
    EXPECT_EQ(resp.repo_id().value(), id) << p;
  }
  EXPECT_EQ(repo_path_from_id(f.ctx, id), tmp.path / "repo");
  EXPECT_EQ(std::distance(fs::directory_iterator(f.run_dir.path / "repos"), fs::directory_iterator()), 1);
}

TEST_F(OpenPaths, NulAndRelativePathsAreRefused) {
  init_repo(tmp.path / "repo");
  // The text before the NUL names a real repository, so code that stopped at the NUL would open it
  // instead of refusing.
  const std::string nul = (tmp.path / "repo").string() + std::string("\0/x", 3);
  for (grpc::Status s : {open(nul), init(nul)}) {
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(s.error_message(), "path must not contain a NUL byte");
  }
  const fs::path before = fs::current_path();
  // From here "repo" would be found if relative paths were resolved against the working directory,
  // so the refusal is not just a missing folder. The directory belongs to the whole process and is
  // put back before the checks.
  fs::current_path(tmp.path);
  grpc::Status init_relative = init("relative");
  grpc::Status open_relative = open("repo");
  fs::current_path(before);
  for (grpc::Status s : {init_relative, open_relative}) {
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(s.error_message().rfind("path must be absolute: ", 0), 0u) << s.error_message();
  }
  // The refusal has to come before init creates anything.
  EXPECT_FALSE(fs::exists(tmp.path / "relative"));
  // An empty path names no folder: the open's failure, as the caller's mistake.
  const grpc::Status empty = open("");
  EXPECT_EQ(empty.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(empty.error_message().rfind("GIT.REPO.OPEN_FAILED: ", 0), 0u) << empty.error_message();
}

// The path has 8001 bytes, more than Linux takes in one call. A message under 2048 bytes cannot
// hold all of it, whatever else it says.
TEST_F(OpenPaths, LongPathIsQuotedBounded) {
  const std::string long_path = "/" + std::string(8000, 'p');
  for (grpc::Status s : {open(long_path), init(long_path)}) {
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_LT(s.error_message().size(), 2048u) << s.error_message().substr(0, 200);
  }
}

}  // namespace

namespace {

// Resident memory of this process in kB, from /proc/self/status.
long resident_kb() {
  std::ifstream in("/proc/self/status");
  // For "VmRSS:   5120 kB", `substr(6)` cuts the label, and `stol` skips the blanks and stops
  // before the unit, giving 5120.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  // No such line was found; the test's check that `before` is above 0 catches this.
  return -1;
}

// Opening one folder again and again keeps nothing per open: a few thousand opens leave the
// resident size where the first few hundred put it.
TEST_F(OpenPaths, RepeatedOpensKeepNothing) {
  init_repo(tmp.path / "repo");
  commit_file(tmp.path / "repo", "a", "1");
  // The commit and the tags give the repository some refs, so the opens do not run on an empty
  // one.
  for (int i = 0; i < 20; ++i) git(tmp.path / "repo", {"tag", "t" + std::to_string(i)});
  auto open_many = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(open((tmp.path / "repo").string()).ok());
    // Opens may leave work in the background; it must be finished before memory is measured, or
    // its buffers would count as growth.
    f.ctx.background.wait_idle();
  };
  // The first opens fill caches and grow the heap once; measuring after them leaves only what each
  // further open adds.
  open_many(300);
  const long before = resident_kb();
  open_many(3000);
  const long after = resident_kb();
  // The limit is 8192 kB over 3000 opens, about 2.7 kB for each.
  ASSERT_GT(before, 0);
  // 30 kB per open would be 90 MB.
  EXPECT_LT(after - before, 8 * 1024) << "before " << before << " kB, after " << after << " kB";
}

}  // namespace
