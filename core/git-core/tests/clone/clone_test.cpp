// Cloning against git clone on the same source: the same references, HEAD, index and files.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/git_runner.h"
#include "clone/clone.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"

namespace ostrel::git_core::clone {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::repo_state;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

const auto kCloneEnv = testing::GitEnvironment().own_home().add();

struct CloneFixture {
  TempDir dir, run_dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  fs::path source;
  grpc::ServerContext rpc_ctx;

  // The history is built so that the clone options make a visible difference: main has several
  // commits, and other points one commit behind it. Without uploadpack.allowFilter the source
  // would ignore a requested filter and send every blob.
  CloneFixture() {
    init_context(ctx, run_dir.path);
    source = dir.path / "source";
    init_repo(source);
    commit_file(source, "a.txt", "one\n", "one");
    commit_file(source, "dir/b.txt", "two\n", "two");
    commit_file(source, "a.txt", "three\n", "three");
    git(source, {"branch", "other", "HEAD~1"});
    git(source, {"config", "uploadpack.allowFilter", "true"});
  }

  // depth 0 and an empty filter stand for a plain full clone. The id is copied from the response
  // whatever the status, so callers should check the status before they use it.
  grpc::Status clone(const std::string& url, const std::string& path, uint32_t depth = 0, std::string filter = {},
                     std::string* id = nullptr) {
    CloneRequest req;
    req.set_url(url);
    req.set_path(path);
    req.set_depth(depth);
    req.set_partial_filter(std::move(filter));
    CloneResponse resp;
    auto st = svc.CloneRepo(&rpc_ctx, &req, &resp);
    if (id) *id = resp.repo_id().value();
    return st;
  }
};

// Each source is cloned twice, by the service into mine-<name> and by git into twin-<name>, and
// the two results are compared. The names keep the destinations apart, since git refuses a
// destination folder that already has content.
TEST(Clone, MatchesGitCloneForEachSourceKind) {
  CloneFixture f;
  struct Case {
    std::string name, url;
    uint32_t depth;
    std::string filter;
    std::vector<std::string> twin_flags;
  };
  const std::vector<Case> cases{
      {"path", f.source.string(), 0, "", {}},
      {"file-depth", "file://" + f.source.string(), 1, "", {"--depth=1"}},
      {"blobless", "file://" + f.source.string(), 0, "blob:none", {"--filter=blob:none"}},
      {"relative-source", "source", 0, "", {}},
  };
  for (const auto& c : cases) {
    auto mine = f.dir.path / ("mine-" + c.name), twin = f.dir.path / ("twin-" + c.name);
    std::string id;
    auto st = f.clone(c.url, mine.string(), c.depth, c.filter, &id);
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.error_message();
    EXPECT_FALSE(id.empty());
    std::vector<std::string> args{"clone", "-q"};
    args.insert(args.end(), c.twin_flags.begin(), c.twin_flags.end());
    args.insert(args.end(), {"--", c.url, twin.string()});
    git(f.dir.path, args);
    EXPECT_EQ(repo_state(mine), repo_state(twin)) << c.name;
    // run does not require success, so a key that is missing in both clones compares as two empty
    // outputs. That is the expected result for the promisor keys in the cases without a filter.
    for (std::string key : {"remote.origin.promisor", "remote.origin.partialclonefilter", "remote.origin.fetch"})
      EXPECT_EQ(run({"git", "config", key}, mine).out, run({"git", "config", key}, twin).out) << c.name << " " << key;
    // A shallow clone can have the same HEAD and files as a full one, so the length of the history
    // is compared separately: it is 1 for file-depth.
    EXPECT_EQ(run({"git", "rev-list", "--count", "HEAD"}, mine).out,
              run({"git", "rev-list", "--count", "HEAD"}, twin).out);
  }
}

// A destination is refused unless it is absolute, as OpenRepo refuses its path: a relative one
// would land under the service's own working folder (one that begins with "-" reading like an
// option), and nothing is cloned or registered.
TEST(Clone, RelativeDestinationIsRefusedAndNothingIsCloned) {
  CloneFixture f;
  const fs::path old = fs::current_path();
  // The working folder belongs to the whole process. Moving it into the temporary folder means
  // that a relative clone which slipped through would land where the checks below look for it. The
  // loop uses EXPECT, which does not return early, so the old folder is put back even after a
  // failed check.
  fs::current_path(f.dir.path);
  for (const std::string& path :
       std::vector<std::string>{"rel/clone", "--template=" + (f.dir.path / "t").string(), "./here", "..", "-"}) {
    SCOPED_TRACE(path);
    auto st = f.clone(f.source.string(), path, 0);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message().rfind("path must be absolute: ", 0), 0u) << st.error_message();
    // The same path is tried with another kind of source and a depth, as the refusal must not
    // depend on how the clone would be made.
    auto by_git = f.clone("file://" + f.source.string(), path, 1);
    EXPECT_EQ(by_git.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  }
  fs::current_path(old);
  EXPECT_FALSE(fs::exists(f.dir.path / "rel"));
  EXPECT_FALSE(fs::exists(f.dir.path / "here"));
  EXPECT_FALSE(fs::exists(f.dir.path / ("--template=" + (f.dir.path / "t").string())));
  // The explicit length 4 keeps the NUL byte in the string. The path begins with "/", so it is not
  // refused for being relative; read as a C string it would name /x instead.
  EXPECT_EQ(f.clone(f.source.string(), std::string("/x\0y", 4)).error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  // An absolute destination is cloned and opened with its id.
  std::string id;
  ASSERT_TRUE(f.clone(f.source.string(), (f.dir.path / "abs").string(), 0, "", &id).ok());
  OpenRepoRequest open;
  open.set_path((f.dir.path / "abs").string());
  OpenRepoResponse opened;
  ASSERT_TRUE(f.svc.OpenRepo(&f.rpc_ctx, &open, &opened).ok());
  // Opening a folder that the clone already registered must give back the same id, not a second
  // one.
  EXPECT_EQ(opened.repo_id().value(), id);
}

// The path "x" is relative, but the answer is about the missing URL: blank fields are reported
// before the form of the path. The third call has valid fields, so it gets as far as git and fails
// there with INTERNAL.
TEST(Clone, BlankFieldsAndFailures) {
  CloneFixture f;
  EXPECT_EQ(f.clone("", "x").error_message(), "URL is required");
  EXPECT_EQ(f.clone("x", "").error_message(), "Path is required");
  auto st = f.clone("file://" + (f.dir.path / "missing").string(), (f.dir.path / "m").string(), 1);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message().rfind("Git clone failed: ", 0), 0u) << st.error_message();
}

// A submodule whose source is gone: git clones and checks out the repository, then fails on the
// submodule. The clone is answered as done (and registered), with git's own reason for the
// submodule, never a "clone failed" cut off behind progress counters.
TEST(Clone, AnUnreachableSubmoduleLeavesAUsableCloneAndSaysWhy) {
  CloneFixture f;
  fs::path sub = f.dir.path / "missing-sub";
  init_repo(sub);
  commit_file(sub, "s.txt", "s\n", "sub");
  // By default git refuses the file transport for submodules, so it is allowed for this one
  // command.
  git(f.source, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), "lib"});
  git(f.source, {"commit", "-q", "-m", "add lib"});
  // Removed only after the submodule is committed: the source still records its path and commit,
  // but nothing can be fetched from there.
  fs::remove_all(sub);

  CloneRequest req;
  req.set_url("file://" + f.source.string());
  req.set_path((f.dir.path / "with-sub").string());
  req.set_recurse_submodules(true);
  CloneResponse resp;
  grpc::Status st = f.svc.CloneRepo(&f.rpc_ctx, &req, &resp);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_FALSE(resp.repo_id().value().empty());
  // The repository itself is what git cloned: its HEAD and files; the submodule is not there.
  EXPECT_EQ(git(f.dir.path / "with-sub", {"rev-parse", "HEAD"}), git(f.source, {"rev-parse", "HEAD"}));
  EXPECT_TRUE(fs::exists(f.dir.path / "with-sub" / "a.txt"));
  EXPECT_FALSE(fs::exists(f.dir.path / "with-sub" / "lib" / "s.txt"));

  // run_clone is called directly to read submodule_failure from its outcome. It needs a new
  // destination, as with-sub is already filled.
  ClonePlan plan;
  plan.url = "file://" + f.source.string();
  plan.path = f.dir.path / "again";
  plan.recurse_submodules = true;
  auto outcome = run_clone(f.ctx, GitCloneFollowUps(f.ctx), plan);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_NE(outcome->submodule_failure.find("missing-sub"), std::string::npos) << outcome->submodule_failure;
  EXPECT_EQ(outcome->submodule_failure.find('\r'), std::string::npos) << outcome->submodule_failure;
  EXPECT_EQ(outcome->submodule_failure.rfind("fatal: ", 0), 0u) << outcome->submodule_failure;

  // Without submodules asked for, the same source clones cleanly.
  plan.path = f.dir.path / "plain";
  plan.recurse_submodules = false;
  outcome = run_clone(f.ctx, GitCloneFollowUps(f.ctx), plan);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  // An empty submodule_failure means that there was nothing to report, so callers can tell the two
  // kinds of success apart by it.
  EXPECT_EQ(outcome->submodule_failure, "");
}

TEST(Clone, FailureCauseIsWhatGitSaidNotItsProgress) {
  struct Case {
    std::string err, cause;
  };
  // git redraws a progress line by ending it with a carriage return instead of a newline, so both
  // counters here belong to one line of text.
  const std::string counters = "Receiving objects:   1% (1/100)\rReceiving objects:  50% (50/100)\r";
  // The first case keeps just the "fatal:" line. The second drops 5000 dots and "Counting: done"
  // but keeps everything from "error: one" on, so the first of several errors is not lost. The
  // third has no error line: the whole text stays, with CRLF turned into LF and the last line end
  // removed.
  for (const Case& c : {
           Case{"Cloning into 'x'...\n" + counters + "Receiving objects: 100% (100/100), done.\n" +
                    "fatal: clone of '/gone' into submodule path '/x/lib' failed\n",
                "fatal: clone of '/gone' into submodule path '/x/lib' failed"},
           Case{std::string(5000, '.') + "\rCounting: done\r\nerror: one\nfatal: two\n", "error: one\nfatal: two"},
           Case{"Cloning into 'x'...\r\nwarning: odd\n", "Cloning into 'x'...\nwarning: odd"},
           Case{"", ""},
       }) {
    EXPECT_EQ(git_failure_cause(c.err), c.cause);
  }
  // A long cause is bounded like every git error text.
  EXPECT_LE(git_failure_cause("fatal: " + std::string(10000, 'x')).size(), git_core::kGitErrorTextLimit + 8);
}

TEST(Clone, CommandArguments) {
  ClonePlan plan;
  plan.url = "-u";
  plan.path = "/tmp/x";
  plan.filter = "blob:none";
  plan.recurse_submodules = true;
  plan.depth = 3;
  // The "--" must come before the URL, or git would read "-u" as an option. git accepts
  // --also-filter-submodules only together with both a filter and --recurse-submodules, and this
  // plan has both.
  EXPECT_EQ(build_clone_command_args(plan),
            (std::vector<std::string>{"clone", "--progress", "--filter=blob:none", "--recurse-submodules",
                                      "--also-filter-submodules", "--depth=3", "--", "-u", "/tmp/x"}));
  CloneRequest req;
  req.set_url("u");
  req.set_path("p");
  // A pattern of blanks counts as no pattern, so the plan is not sparse. The relative path "p" is
  // accepted here: plan_clone does not make the check for an absolute destination that CloneRepo
  // answers with.
  req.add_sparse_patterns("  ");
  auto p = plan_clone(req);
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p->sparse);
  EXPECT_TRUE(p->cone);
}

}  // namespace
}  // namespace ostrel::git_core::clone
