// Submodules against git: listings against `git submodule status` and `.gitmodules`, additions
// against `git submodule add` on a twin, and the promise that deinit and remove never delete a
// submodule's commits. Submodule remotes are local bare repositories.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "repo/registry.h"
#include "service/repository_service.h"
#include "hooks/proposed_actions.h"
#include "submodule/operations.h"
#include "ostrel/common/testing/git_http_server.h"
#include "tests/support/credential_login.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"

namespace ostrel::git_core::submodule {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::slurp;
using testing::TempDir;
using testing::trimmed;
using testing::write;
namespace fs = std::filesystem;

const auto kSubmoduleEnv = testing::GitEnvironment().own_home().fixed_dates().no_editor().own_repository().add();

struct Fixture {
  TempDir run_dir, dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  fs::path lib, lib2, repo;
  std::string id;

  Fixture() {
    // Local submodule remotes need this in the global configuration git reads.
    git(dir.path, {"config", "--file", testing::empty_global_config(), "protocol.file.allow", "always"});
    init_context(ctx, run_dir.path);
    lib = shared_remote("lib");
    lib2 = shared_remote("lib2");
    repo = dir.path / "r";
    init_repo(repo);
    commit_file(repo, "README", "super\n", "super");
    id = repo::register_repo(ctx, repo);
  }
  // The remotes are only read, so one pair serves every test of the program.
  static fs::path shared_remote(const std::string& name) {
    static const TempDir remotes;
    fs::path bare = remotes.path / (name + ".git");
    if (!fs::exists(bare)) make_remote(remotes.path, name);
    return bare;
  }
  static void make_remote(const fs::path& dir, const std::string& name) {
    fs::path seed = dir / (name + "-seed");
    init_repo(seed);
    commit_file(seed, "lib.txt", name + " one\n", "one");
    commit_file(seed, "lib.txt", name + " two\n", "two");
    git(dir, {"clone", "-q", "--bare", seed.string(), (dir / (name + ".git")).string()});
  }
  template <class R>
  R with_id(R req) {
    req.mutable_repo_id()->set_value(id);
    return req;
  }
  std::vector<Submodule> list() {
    auto req = with_id(ListSubmodulesRequest());
    ListSubmodulesResponse resp;
    EXPECT_TRUE(svc.ListSubmodules(nullptr, &req, &resp).ok());
    return {resp.submodules().begin(), resp.submodules().end()};
  }
  grpc::Status add(const std::string& url, const std::string& path, bool force) {
    auto req = with_id(AddSubmoduleRequest());
    req.set_url(url);
    req.set_path(path);
    req.set_force(force);
    SyncResponse resp;
    return svc.AddSubmodule(nullptr, &req, &resp);
  }
  grpc::Status on_path(const std::string& what, const std::string& path, bool force = false) {
    auto req = with_id(SubmodulePathRequest());
    req.set_path(path);
    req.set_force(force);
    SyncResponse resp;
    if (what == "update") return svc.UpdateSubmodule(nullptr, &req, &resp);
    if (what == "deinit") return svc.DeinitSubmodule(nullptr, &req, &resp);
    return svc.RemoveSubmodule(nullptr, &req, &resp);
  }
};

TEST(SubmoduleList, AgainstGitStatus) {
  Fixture f;
  EXPECT_TRUE(f.list().empty());  // no .gitmodules
  git(f.repo, {"submodule", "add", "-q", f.lib.string(), "sub"});
  git(f.repo, {"commit", "-qm", "add sub"});
  // Declared by path only, under a section name that differs from libgit2's name.
  git(f.repo, {"submodule", "add", "-q", "--name", "odd", f.lib2.string(), "deps/two"});
  git(f.repo, {"commit", "-qm", "add two"});
  write(f.repo / "sub" / "new-folder" / "untracked.txt", "x\n");

  auto subs = f.list();
  ASSERT_EQ(subs.size(), 2u);
  std::string status = run({"git", "submodule", "status"}, f.repo).out;
  for (const auto& s : subs) {
    SCOPED_TRACE(s.path());
    std::string rel = fs::relative(s.path(), f.repo).string();
    EXPECT_NE(status.find(s.head_oid() + " " + rel), std::string::npos) << status;
    EXPECT_EQ(s.url(), trimmed(git(f.repo, {"config", "-f", ".gitmodules", "submodule." + s.name() + ".url"})));
    EXPECT_EQ(s.is_dirty(), rel == "sub");
  }
  EXPECT_EQ(subs[0].name(), "odd");

  // A clone that never initialised its submodules lists them clean, with the recorded commit.
  fs::path clone = f.dir.path / "clone";
  git(f.dir.path, {"clone", "-q", f.repo.string(), clone.string()});
  auto listed = collect_submodules(clone);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  for (const auto& s : *listed) {
    EXPECT_FALSE(s.is_dirty());
    EXPECT_EQ(s.head_oid().size(), 40u);
  }
}

// Adding onto a folder: refused without force; with force the same .gitmodules and gitlink as
// `git submodule add` makes on a twin.
TEST(SubmoduleAdd, ForceOntoFolderMatchesGit) {
  Fixture f;
  fs::path twin = f.dir.path / "twin";
  fs::copy(f.repo, twin, fs::copy_options::recursive);
  write(f.repo / "sub" / "keep.txt", "in the way\n");
  auto st = f.add(f.lib.string(), "sub", false);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(), "GIT.SUBMODULE.ADD_FAILED: " + f.repo.string() + " (submodule path already exists)");
  ASSERT_TRUE(f.add(f.lib.string(), (f.repo / "sub").string(), true).ok());
  git(twin, {"submodule", "add", "-q", f.lib.string(), "sub"});
  EXPECT_EQ(git(f.repo, {"config", "-f", ".gitmodules", "--list"}),
            git(twin, {"config", "-f", ".gitmodules", "--list"}));
  EXPECT_EQ(git(f.repo, {"ls-files", "-s", "sub"}), git(twin, {"ls-files", "-s", "sub"}));
  EXPECT_EQ(git(f.repo, {"submodule", "status"}), git(twin, {"submodule", "status"}));
  EXPECT_TRUE(fs::is_directory(f.repo / ".git" / "modules" / "sub"));
}

TEST(SubmoduleAdd, Refusals) {
  Fixture f;
  std::string before = testing::repo_state(f.repo);
  struct Case {
    std::string url, path, text;
  };
  fs::path outside = f.dir.path / "elsewhere";
  const Case cases[] = {
      {"  ", "sub", "submodule url is required"},
      {f.lib.string(), "../up", "invalid path"},
      {f.lib.string(), outside.string(), "path is outside of the repository"},
      {f.lib.string(), ".git/hooks", "refusing to operate on .git internals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto st = f.add(c.url, c.path, true);
    EXPECT_EQ(st.error_message(), "GIT.SUBMODULE.ADD_FAILED: " + f.repo.string() + " (" + c.text + ")");
  }
  fs::create_directories(outside);
  fs::create_symlink(outside, f.repo / "linked");
  EXPECT_FALSE(f.add(f.lib.string(), "linked/sub", true).ok());
  EXPECT_TRUE(fs::is_empty(outside));
  fs::remove(f.repo / "linked");
  EXPECT_EQ(testing::repo_state(f.repo), before);

  // A local source that cannot be cloned: nothing of the submodule stays behind, in the files,
  // the configuration or the listing, and a later add of a good source works.
  const std::string config_before = run({"git", "config", "--local", "--list"}, f.repo).out;
  EXPECT_FALSE(f.add((f.dir.path / "missing.git").string(), "sub", false).ok());
  EXPECT_EQ(testing::repo_state(f.repo), before);
  EXPECT_FALSE(fs::exists(f.repo / ".gitmodules"));
  EXPECT_FALSE(fs::exists(f.repo / ".git" / "modules" / "sub"));
  EXPECT_EQ(run({"git", "config", "--local", "--list"}, f.repo).out, config_before);
  EXPECT_TRUE(f.list().empty());
  auto added = f.add(f.lib.string(), "sub", false);
  ASSERT_TRUE(added.ok()) << added.error_message();
  EXPECT_EQ(f.list().size(), 1u);
}

// The working tree deleted, its git folder kept: update re-links and checks out the recorded
// commit.
TEST(SubmoduleUpdate, AfterWorkingTreeDeleted) {
  Fixture f;
  git(f.repo, {"submodule", "add", "-q", f.lib.string(), "sub"});
  git(f.repo, {"commit", "-qm", "add sub"});
  std::string status = git(f.repo, {"submodule", "status"});
  fs::remove_all(f.repo / "sub");
  auto updated = f.on_path("update", "sub");
  ASSERT_TRUE(updated.ok()) << updated.error_message();
  EXPECT_EQ(slurp(f.repo / "sub" / ".git"), "gitdir: " + (f.repo / ".git" / "modules" / "sub").string() + "\n");
  EXPECT_EQ(git(f.repo, {"submodule", "status"}), status);
  EXPECT_EQ(slurp(f.repo / "sub" / "lib.txt"), "lib two\n");
}

// A dirty submodule whose .git is a folder holding a commit that exists nowhere else: deinit and
// remove with force delete the working tree, never that commit.
TEST(SubmoduleDeinitRemove, KeepCommitsOfEmbeddedRepository) {
  for (std::string what : {"deinit", "remove"}) {
    SCOPED_TRACE(what);
    Fixture f;
    git(f.dir.path, {"clone", "-q", f.lib.string(), (f.repo / "sub").string()});
    git(f.repo, {"submodule", "add", "-q", f.lib.string(), "sub"});  // uses the clone in place
    git(f.repo, {"commit", "-qm", "add sub"});
    ASSERT_TRUE(fs::is_directory(f.repo / "sub" / ".git"));
    std::string unpushed = trimmed(commit_file(f.repo / "sub", "only-here.txt", "precious\n", "unpushed"));
    ASSERT_EQ(unpushed.size(), 40u) << unpushed;
    write(f.repo / "sub" / "dirty.txt", "dirty\n");

    auto st = f.on_path(what, "sub", false);
    EXPECT_NE(st.error_message().find("submodule has local changes"), std::string::npos) << st.error_message();
    EXPECT_TRUE(fs::exists(f.repo / "sub" / "dirty.txt"));

    ASSERT_TRUE(f.on_path(what, "sub", true).ok());
    EXPECT_FALSE(fs::exists(f.repo / "sub" / "lib.txt"));
    EXPECT_EQ(run({"git", "--git-dir", (f.repo / ".git" / "modules" / "sub").string(), "--work-tree", f.repo.string(),
                   "cat-file", "-t", unpushed},
                  f.repo)
                  .out,
              "commit\n");
    if (what == "deinit") {
      EXPECT_NE(git(f.repo, {"ls-files", "-s", "sub"}), "");
      EXPECT_TRUE(fs::exists(f.repo / ".gitmodules"));
    } else {
      EXPECT_EQ(git(f.repo, {"ls-files", "-s", "sub", ".gitmodules"}), "");
      EXPECT_FALSE(fs::exists(f.repo / ".gitmodules"));
    }
  }
}

// Removing one of two edits ".gitmodules" as `git rm` does on a twin: the section goes, every
// other byte stays (CRLF line ends, comments, odd spacing).
TEST(SubmoduleRemove, OneOfTwoAsGitRmOnATwin) {
  Fixture f;
  git(f.repo, {"submodule", "add", "-q", f.lib.string(), "one"});
  git(f.repo, {"submodule", "add", "-q", f.lib2.string(), "two"});
  const std::string hand_edited =
      "# kept comment\r\n"
      "[submodule \"one\"]\r\n"
      "\tpath=one\r\n"
      "  ; a note inside the section\r\n"
      "      url   =   " +
      f.lib.string() +
      "\r\n"
      "\r\n"
      "# between the sections\r\n"
      "[submodule   \"two\"]   \r\n"
      "\tpath = two\r\n"
      "\turl = " +
      f.lib2.string() +
      "   # trailing\r\n"
      "\tbranch = main\n";
  write(f.repo / ".gitmodules", hand_edited);
  git(f.repo, {"add", ".gitmodules"});
  git(f.repo, {"commit", "-qm", "two subs"});
  const fs::path twin = f.dir.path / "twin";
  fs::copy(f.repo, twin, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  git(twin, {"rm", "-q", "one"});

  ASSERT_TRUE(f.on_path("remove", "one").ok());
  const std::string ours = slurp(f.repo / ".gitmodules");
  EXPECT_EQ(ours, slurp(twin / ".gitmodules"));
  EXPECT_NE(ours.find("[submodule   \"two\"]   \r\n\tpath = two\r\n"), std::string::npos) << ours;
  EXPECT_EQ(git(f.repo, {"ls-files", "-s"}), git(twin, {"ls-files", "-s"}));
  EXPECT_EQ(git(f.repo, {"diff", "--cached", "--name-only"}), ".gitmodules\none\n");
  EXPECT_FALSE(fs::exists(f.repo / ".gitmodules.lock"));

  std::string before = testing::repo_state(f.repo);
  auto st = f.on_path("remove", "nothing-here", true);
  EXPECT_EQ(st.error_message().rfind("GIT.SUBMODULE.REMOVE_FAILED: " + f.repo.string(), 0), 0u);
  EXPECT_EQ(testing::repo_state(f.repo), before);
}

// After a plain `git pull` the submodule (name and path differ) lags behind the recorded commit:
// the sync brings a clean one along and leaves a dirty one alone.
TEST(SubmoduleSync, AfterPlainPull) {
  Fixture f;
  git(f.repo, {"submodule", "add", "-q", "--name", "library", f.lib.string(), "deps/lib"});
  git(f.repo, {"commit", "-qm", "add lib"});
  fs::path work = f.dir.path / "work";
  git(f.dir.path, {"clone", "-q", "--recurse-submodules", f.repo.string(), work.string()});
  // Upstream moves the submodule one commit back.
  git(f.repo / "deps" / "lib", {"checkout", "-q", "HEAD~1"});
  git(f.repo, {"commit", "-qam", "pin older lib"});
  std::string recorded = trimmed(git(f.repo, {"rev-parse", "HEAD:deps/lib"}));
  git(work, {"pull", "-q", "--no-rebase", "--no-recurse-submodules"});
  EXPECT_NE(trimmed(git(work / "deps" / "lib", {"rev-parse", "HEAD"})), recorded);

  ServiceContext& ctx = f.ctx;
  ASSERT_TRUE(post_operation_submodule_sync(ctx, work, "id").ok());
  EXPECT_EQ(trimmed(git(work / "deps" / "lib", {"rev-parse", "HEAD"})), recorded);

  // Dirty: skipped, nothing moved.
  git(work / "deps" / "lib", {"checkout", "-q", "main"});
  write(work / "deps" / "lib" / "scratch.txt", "mine\n");
  std::string head = trimmed(git(work / "deps" / "lib", {"rev-parse", "HEAD"}));
  ASSERT_TRUE(post_operation_submodule_sync(ctx, work, "id").ok());
  EXPECT_EQ(trimmed(git(work / "deps" / "lib", {"rev-parse", "HEAD"})), head);
  EXPECT_TRUE(fs::exists(work / "deps" / "lib" / "scratch.txt"));
  // The skip is offered to the user as a proposed action of that repository.
  ASSERT_TRUE(ctx.proposed_actions);
  std::vector<ProposedAction> sent;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       sent.empty() && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    sent = ctx.proposed_actions->sent("id");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name(), "⚠️ Submodule 'library' skipped");
  EXPECT_EQ(sent[0].run(), skipped_submodule_command("library"));
  EXPECT_EQ(sent[0].category(), "environment");
  EXPECT_EQ(sent[0].severity(), "medium");
  EXPECT_EQ(sent[0].primary_label(), "Run");
}

TEST(SubmoduleSync, SkippedCommandQuotesTheName) {
  EXPECT_EQ(skipped_submodule_command("it's"), "echo 'Submodule it'\\''s has local changes. Please update manually.'");
  auto out = run({"sh", "-c", skipped_submodule_command("x'; touch pwned; '")}, fs::temp_directory_path());
  EXPECT_EQ(out.out, "Submodule x'; touch pwned; ' has local changes. Please update manually.\n");
}

// A submodule served over HTTP with Basic authentication: the update clones it with the login
// our credential helper fetches, and the login is written nowhere in the repository.
TEST(SubmoduleUpdate, OverHttpWithTheCredentialServicesLogin) {
  const char* bin = std::getenv("OSTREL_GIT_CORE_BIN");
  if (!bin) GTEST_SKIP() << "OSTREL_GIT_CORE_BIN not set";
  const std::string kToken = "sub-token-8817";
  Fixture f;
  fs::path served = f.dir.path / "served";
  fs::create_directories(served);
  git(f.dir.path, {"clone", "-q", "--bare", f.lib.string(), (served / "lib.git").string()});
  ::ostrel::testing::GitHttpServer server(served, "alice", kToken);
  const std::string url = server.url("lib.git");

  // The superproject records the submodule by its HTTP address; git itself never logs in here.
  const std::string head = trimmed(git(f.lib, {"rev-parse", "HEAD"}));
  git(f.repo, {"update-index", "--add", "--cacheinfo", "160000," + head + ",sub"});
  git(f.repo, {"config", "--file", ".gitmodules", "submodule.sub.path", "sub"});
  git(f.repo, {"config", "--file", ".gitmodules", "submodule.sub.url", url});
  git(f.repo, {"add", ".gitmodules"});
  git(f.repo, {"commit", "-qm", "add sub over http"});

  testing::CredentialLogin login(f.ctx, f.run_dir.path, bin);
  auto refused = f.on_path("update", "sub");
  EXPECT_FALSE(refused.ok());
  EXPECT_GT(server.refused(), 0);

  login.store("http://127.0.0.1:" + std::to_string(server.port()), "alice", kToken);
  auto updated = f.on_path("update", "sub");
  ASSERT_TRUE(updated.ok()) << updated.error_message();
  EXPECT_EQ(slurp(f.repo / "sub" / "lib.txt"), "lib two\n");
  EXPECT_EQ(trimmed(git(f.repo / "sub", {"rev-parse", "HEAD"})), head);
  EXPECT_GT(login.reveals(), 0u);
  for (const auto& config : {f.repo / ".git" / "config", f.repo / ".git" / "modules" / "sub" / "config"})
    EXPECT_EQ(slurp(config).find(kToken), std::string::npos) << config;
}

}  // namespace
}  // namespace ostrel::git_core::submodule
