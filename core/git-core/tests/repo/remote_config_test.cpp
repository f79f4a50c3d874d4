// Remote URLs and branch upstreams read from the configuration by name, against git's own answers
// on the same repository (git remote get-url, rev-parse @{upstream}).
#include <gtest/gtest.h>

#include "base/libgit2.h"
#include "repo/remote_config.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::testing;

namespace {

// Builds a clone with extra remotes, rewrite rules and branches through the git command line, then
// takes one configuration snapshot and asks the same questions of it and of git. The order
// matters: the snapshot is a frozen view, so a setting written after it would be seen by git but
// not by the code under test. Branch upstreams are checked twice, by name from the snapshot and by
// lookup in the opened repository.
TEST(RemoteConfig, UrlsAndUpstreamsMatchGit) {
  TempDir dir;
  fs::path origin = dir.path / "origin", repo = dir.path / "repo";
  init_repo(origin);
  commit_file(origin, "a.txt", "a\n", "a");
  git(origin, {"branch", "side"});
  git(dir.path, {"clone", "-q", origin.string(), repo.string()});
  // Creates refs/mirror/main and refs/mirror/side, so that the upstream of "mirrored" exists when
  // git is asked to resolve it.
  git(repo, {"fetch", "-q", "origin", "+refs/heads/*:refs/mirror/*"});
  git(repo, {"remote", "add", "short", "ex:project.git"});
  git(repo, {"remote", "set-url", "--push", "short", "pex:project.git"});
  git(repo, {"config", "url.https://example.test/.insteadOf", "ex:"});
  // Both rules match "ex:project.git" and the longer prefix wins: dropping "ex:proj" leaves
  // "ect.git", giving deeper/ect.git. "ex:first.git" matches just the shorter rule.
  git(repo, {"config", "url.https://example.test/deeper/.insteadOf", "ex:proj"});
  git(repo, {"config", "url.ssh://push.example.test/.pushInsteadOf", "pex:"});  // git leaves a pushurl as written
  git(repo, {"remote", "add", "mirror", origin.string()});
  git(repo, {"config", "--replace-all", "remote.mirror.fetch", "+refs/heads/*:refs/mirror/*"});
  // Two urls and two pushurls: git fetches from the first url and reports the first of each.
  git(repo, {"remote", "add", "twice", "ex:first.git"});
  git(repo, {"config", "--add", "remote.twice.url", "https://second.example.test/repo.git"});
  git(repo, {"config", "--add", "remote.twice.pushurl", "ssh://push-one.example.test/repo.git"});
  git(repo, {"config", "--add", "remote.twice.pushurl", "ssh://push-two.example.test/repo.git"});
  struct Branch {
    const char* name;
    std::vector<std::vector<std::string>> setup;  // git config commands
  };
  const std::vector<Branch> branches = {
      {"main", {}},  // from the clone
      {"local", {{"branch.local.remote", "."}, {"branch.local.merge", "refs/heads/main"}}},
      {"mirrored", {{"branch.mirrored.remote", "mirror"}, {"branch.mirrored.merge", "refs/heads/side"}}},
      {"unmatched", {{"branch.unmatched.remote", "origin"}, {"branch.unmatched.merge", "refs/tags/none"}}},
      {"remote-only", {{"branch.remote-only.remote", "origin"}}},
      {"plain", {}},
  };
  for (const auto& b : branches) {
    if (std::string(b.name) != "main") git(repo, {"branch", "-q", b.name});
    for (const auto& kv : b.setup) git(repo, {"config", kv[0], kv[1]});
  }
  ensure_libgit2();
  auto opened = open_repository(repo);
  ASSERT_TRUE(opened.ok());
  git_config* raw = nullptr;
  ASSERT_EQ(git_repository_config_snapshot(&raw, opened->get()), 0);
  ConfigPtr cfg(raw);

  for (const char* remote : {"origin", "short", "mirror", "twice"}) {
    SCOPED_TRACE(remote);
    const repo::RemoteUrls urls = repo::remote_urls(raw, remote);
    EXPECT_EQ(urls.url.value_or("none"), trimmed(run({"git", "remote", "get-url", remote}, repo).out));
    // Just the exit status counts here. Without a pushurl, get-url --push falls back to the fetch
    // url, which would hide that the field must stay empty.
    auto push = run({"git", "config", "--get", std::string("remote.") + remote + ".pushurl"}, repo);
    if (push.status == 0) {
      EXPECT_EQ(urls.pushurl.value_or("none"), trimmed(run({"git", "remote", "get-url", "--push", remote}, repo).out));
    } else {
      EXPECT_FALSE(urls.pushurl.has_value());
    }
  }
  EXPECT_EQ(repo::remote_urls(raw, "short").url, "https://example.test/deeper/ect.git");
  EXPECT_EQ(repo::remote_urls(raw, "twice").url, "https://example.test/first.git");
  EXPECT_FALSE(repo::remote_urls(raw, "missing").url.has_value());

  for (const auto& b : branches) {
    SCOPED_TRACE(b.name);
    auto theirs = run({"git", "rev-parse", "--symbolic-full-name", std::string(b.name) + "@{upstream}"}, repo);
    auto mine = repo::upstream_name(raw, std::string("refs/heads/") + b.name);
    if (theirs.status == 0) {
      EXPECT_EQ(mine.value_or("none"), trimmed(theirs.out));
    } else {
      // The streamed dereference runs only when the expectation fails, which is when a value is
      // present.
      EXPECT_FALSE(mine.has_value()) << *mine;
    }
    git_reference* branch = nullptr;
    ASSERT_EQ(git_branch_lookup(&branch, opened->get(), b.name, GIT_BRANCH_LOCAL), 0);
    ReferencePtr owned(branch);
    git_reference* up = nullptr;
    int rc = repo::lookup_upstream(&up, opened->get(), branch);
    ReferencePtr owned_up(up);
    // Compares success alone, since the name was checked above.
    EXPECT_EQ(rc == 0, theirs.status == 0);
  }
}

}  // namespace
