// The radar over repositories in mixed states, against what git reports for each.
#include <gtest/gtest.h>

#include <sstream>

#include "radar/radar.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::radar {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

// Builds repositories in known states with plain git, registers them, scans them in a single
// request and compares the entries with git's own answers. The states depend on the order of the
// setup: which commits a clone holds is decided by whether it was made before or after the push to
// origin. Registration comes before the soft reset and the scan, since both name repositories by
// id. A second test covers the concurrency limit and an empty request.
const auto kRadarEnv = testing::GitEnvironment().own_home().add();

// "# branch.ab +A -B" and "# branch.upstream X" of git's porcelain v2 status.
std::pair<std::string, std::string> git_ab(const fs::path& repo) {
  // Reads the branch header lines; 12 and 18 are the lengths of the two prefixes. Without an
  // upstream git prints neither line, and both strings stay empty.
  std::istringstream in(run({"git", "status", "--porcelain=v2", "--branch"}, repo).out);
  std::string ab, upstream;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("# branch.ab ", 0) == 0) ab = l.substr(12);
    if (l.rfind("# branch.upstream ", 0) == 0) upstream = l.substr(18);
  }
  return {ab, upstream};
}

TEST(Radar, MixedRepositoriesAgainstGitInRequestOrder) {
  TempDir dir, run_dir;
  ServiceContext ctx;
  init_context(ctx, run_dir.path);
  service::RepositoryServiceImpl svc{ctx};
  auto seed = dir.path / "seed";
  init_repo(seed);
  commit_file(seed, "f.txt", "base\n", "base");
  auto origin = dir.path / "origin.git";
  // Bare, because git by default refuses a push to the branch checked out in a normal repository.
  git(dir.path, {"clone", "-q", "--bare", seed.string(), origin.string()});

  // clean: a plain clone.
  auto clean = dir.path / "clean";
  // Cloned before the three upstream commits and not fetched later, so its tracking branch stays
  // level with HEAD.
  git(dir.path, {"clone", "-q", origin.string(), clean.string()});
  // diverged: 2 ahead and 3 behind an upstream that conflicts in f.txt.
  auto diverged = dir.path / "diverged";
  git(dir.path, {"clone", "-q", origin.string(), diverged.string()});
  commit_file(seed, "f.txt", "theirs\n", "u1");
  commit_file(seed, "u2.txt", "2\n", "u2");
  commit_file(seed, "u3.txt", "3\n", "u3");
  git(seed, {"push", "-q", origin.string(), "main"});
  // Moves only the tracking branch, which gives the 3 behind; the two local commits that follow
  // give the 2 ahead. Both sides change f.txt, and it is the only file they share, so it is the
  // single conflict expected.
  git(diverged, {"fetch", "-q"});
  commit_file(diverged, "f.txt", "ours\n", "l1");
  commit_file(diverged, "l2.txt", "2\n", "l2");
  testing::write(diverged / "dirty.txt", "x\n");
  // mid-merge: the same conflict, merged and stopped.
  auto merging = dir.path / "merging";
  // A clone of the diverged repository starts from its local commits. The upstream tip is then
  // fetched straight from origin under a ref of its own, ready to merge.
  git(dir.path, {"clone", "-q", diverged.string(), merging.string()});
  git(merging, {"fetch", "-q", origin.string(), "main:refs/remotes/up/main"});
  // The merge has to fail: a non-zero status means that it stopped at the conflict.
  EXPECT_NE(
      run({"git", "-c", "user.name=T", "-c", "user.email=t@e", "merge", "-q", "refs/remotes/up/main"}, merging).status,
      0);
  ASSERT_TRUE(fs::exists(merging / ".git" / "MERGE_HEAD"));

  // soft-reset: two commits undone by the service's own soft reset, which leaves a restore point.
  auto soft = dir.path / "soft";
  // Made after the upstream push, so once s1 and s2 are undone HEAD is back at origin's tip,
  // neither ahead nor behind.
  git(dir.path, {"clone", "-q", origin.string(), soft.string()});
  commit_file(soft, "s1.txt", "1\n", "s1");
  commit_file(soft, "s2.txt", "2\n", "s2");
  // with-submodule: a superproject whose submodule has an uncommitted edit.
  auto super = dir.path / "super";
  init_repo(super);
  commit_file(super, "top.txt", "top\n", "top");
  // Recent git refuses to clone submodules from local paths unless the file protocol is allowed.
  run({"git", "-c", "protocol.file.allow=always", "submodule", "add", "-q", origin.string(), "sub"}, super);
  git(super, {"commit", "-qm", "add sub"});
  testing::write(super / "sub" / "f.txt", "edited in the submodule\n");

  RepoRadarRequest req;
  std::vector<fs::path> paths{diverged, clean, merging, soft, super};
  std::vector<std::string> ids;
  for (const auto& p : paths) ids.push_back(repo::register_repo(ctx, p));
  GitResetRequest reset;
  reset.mutable_repo_id()->set_value(ids[3]);
  reset.set_target("HEAD~2");
  reset.set_mode(RESET_MODE_SOFT);
  SyncResponse reset_reply;
  ASSERT_TRUE(svc.GitReset(nullptr, &reset, &reset_reply).ok());

  // The unknown id sits second, so later entries are shifted by one against ids: entry 2 belongs
  // to ids[1]. A failing repository must neither drop out nor disturb the order.
  req.add_repo_ids()->set_value(ids[0]);
  req.add_repo_ids()->set_value("unknown-id");
  req.add_repo_ids()->set_value(ids[1]);
  req.add_repo_ids()->set_value(ids[2]);
  req.add_repo_ids()->set_value(ids[3]);
  req.add_repo_ids()->set_value(ids[4]);
  // Two scans at a time for six repositories, so the answer must keep the request order whichever
  // finishes first.
  req.set_max_concurrency(2);
  grpc::ServerContext rpc_ctx;
  RepoRadarResponse resp;
  ASSERT_TRUE(svc.GetRepoRadar(&rpc_ctx, &req, &resp).ok());
  ASSERT_EQ(resp.entries_size(), 6);
  // The failed entry counts as scanned too: six in all, one of them failed.
  EXPECT_EQ(resp.scanned_count(), 6u);
  EXPECT_EQ(resp.failed_count(), 1u);
  EXPECT_EQ(resp.entries(1).repo_id().value(), "unknown-id");
  EXPECT_EQ(resp.entries(1).error(), "repo not found");

  const auto& d = resp.entries(0);
  EXPECT_EQ(d.repo_id().value(), ids[0]);
  EXPECT_EQ(d.error(), "");
  auto [ab, upstream] = git_ab(diverged);
  EXPECT_EQ(ab, "+2 -3");
  EXPECT_EQ(d.ahead(), 2u);
  EXPECT_EQ(d.behind(), 3u);
  // Git's status prints the short form origin/main, while the radar gives the full ref name.
  EXPECT_EQ(d.upstream(), "refs/remotes/" + upstream);
  EXPECT_TRUE(d.has_upstream());
  EXPECT_TRUE(d.dirty());
  EXPECT_EQ(d.head_ref(), "refs/heads/main");
  // git's own prediction of the merge.
  auto tree = run({"git", "merge-tree", "--write-tree", "--name-only", "HEAD", d.upstream()}, diverged).out;
  // With --name-only, git lists conflicted paths one per line after the tree id, hence the
  // newlines around the name.
  EXPECT_NE(tree.find("\nf.txt\n"), std::string::npos) << tree;
  EXPECT_TRUE(d.potential_conflict_active());
  ASSERT_EQ(d.potential_conflict_paths_size(), 1);
  EXPECT_EQ(d.potential_conflict_paths(0), "f.txt");
  EXPECT_EQ(d.potential_conflict_target(), d.upstream());
  // A predicted conflict is kept apart from one in progress: no merge has started here, so the
  // operation reads "Unspecified".
  EXPECT_FALSE(d.conflict_active());
  EXPECT_EQ(d.conflict_operation(), "Unspecified");
  EXPECT_FALSE(d.checkpoint_available());

  const auto& c = resp.entries(2);
  EXPECT_EQ(c.repo_id().value(), ids[1]);
  EXPECT_FALSE(c.dirty());
  EXPECT_EQ(c.change_count(), 0u);
  EXPECT_EQ(c.ahead() + c.behind(), 0u);
  EXPECT_FALSE(c.potential_conflict_active());

  const auto& m = resp.entries(3);
  EXPECT_TRUE(m.conflict_active());
  EXPECT_EQ(m.conflict_operation(), "Merge");
  EXPECT_EQ(m.conflict_count(), 1u);
  EXPECT_TRUE(m.dirty());
  // This merge was run by git directly, and no restore point is reported for it.
  EXPECT_FALSE(m.checkpoint_available());
  EXPECT_EQ(m.checkpoint_operation(), "");

  // The restore point of the soft reset, which can be undone; the reset left the changes staged.
  const auto& r = resp.entries(4);
  EXPECT_EQ(r.error(), "");
  EXPECT_TRUE(r.checkpoint_available());
  EXPECT_EQ(r.checkpoint_operation(), "Reset");
  EXPECT_EQ(r.checkpoint_reset_mode(), "Soft");
  EXPECT_TRUE(r.checkpoint_can_undo());
  EXPECT_FALSE(r.checkpoint_can_redo());
  EXPECT_TRUE(r.dirty());
  EXPECT_EQ(git_ab(soft).first, "+0 -0");
  EXPECT_EQ(r.ahead() + r.behind(), 0u);
  // s1.txt and s2.txt, which the soft reset left staged.
  EXPECT_EQ(r.change_count(), 2u);

  // The superproject is dirty through its submodule, as git's status says.
  const auto& sm = resp.entries(5);
  // A porcelain line ends with the path, so this finds the submodule's own entry.
  EXPECT_NE(run({"git", "status", "--porcelain=v2"}, super).out.find(" sub\n"), std::string::npos);
  EXPECT_TRUE(sm.dirty());
  EXPECT_EQ(sm.submodule_dirty_count(), 1u);
  EXPECT_FALSE(sm.checkpoint_available());
}

TEST(Radar, PermitsAndEmptyRequest) {
  // Zero means unset and gives 4; values up to 8 are taken as they are, and larger ones are cut to
  // 8.
  EXPECT_EQ(radar_permits(0), 4u);
  EXPECT_EQ(radar_permits(3), 3u);
  EXPECT_EQ(radar_permits(8), 8u);
  EXPECT_EQ(radar_permits(20), 8u);
  EXPECT_EQ(radar_permits(UINT32_MAX), 8u);
  TempDir run_dir;
  ServiceContext ctx;
  init_context(ctx, run_dir.path);
  DefaultRadarSources sources(ctx);
  // An empty request is a success with no entries, not an error.
  auto r = collect_repo_radar(ctx, sources, RepoRadarRequest{});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->entries_size(), 0);
  EXPECT_EQ(r->scanned_count(), 0u);
}

}  // namespace
}  // namespace ostrel::git_core::radar
