// Policy hook scripts: where git looks for hooks, our scripts told apart from the user's own,
// and the script handing git's call on with every argument intact.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "context/context.h"
#include "policy/hook_files.h"
#include "ostrel/common/atomic_file.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::policy;
using namespace ostrel::git_core::testing;

namespace {

struct PolicyFiles : ::testing::Test {
  TempDir tmp;
  fs::path repo = tmp.path / "repo";
  ServiceContext ctx;
  void SetUp() override {
    init_context(ctx, tmp.path / "run");
    init_repo(repo);
  }
};

TEST_F(PolicyFiles, HooksFolderFollowsGit) {
  auto dir = hook_directory_for_repo(ctx, repo);
  ASSERT_TRUE(dir.ok()) << dir.error().message;
  EXPECT_EQ(*dir, repo / ".git" / "hooks");

  // A relative core.hooksPath resolves against the repository, and the lookup itself creates
  // ci/hooks.
  git(repo, {"config", "core.hooksPath", "ci/hooks"});
  dir = hook_directory_for_repo(ctx, repo);
  ASSERT_TRUE(dir.ok()) << dir.error().message;
  EXPECT_EQ(*dir, repo / "ci" / "hooks");
  EXPECT_TRUE(fs::is_directory(repo / "ci" / "hooks"));

  git(repo, {"config", "core.hooksPath", (tmp.path / "shared-hooks").string()});
  EXPECT_EQ(*hook_directory_for_repo(ctx, repo), tmp.path / "shared-hooks");

  // A folder outside any repository gives an error with a message, and the failed lookup must not
  // leave folders behind.
  fs::create_directories(tmp.path / "plain");
  auto none = hook_directory_for_repo(ctx, tmp.path / "plain");
  EXPECT_FALSE(none.ok());
  EXPECT_FALSE(none.error().message.empty());
  EXPECT_FALSE(fs::exists(tmp.path / "plain" / "hooks"));
  EXPECT_FALSE(fs::exists(tmp.path / "plain" / ".git"));
}

TEST_F(PolicyFiles, WriteIsExecutableAndRemovedOnlyWhenOurs) {
  git(repo, {"config", "core.hooksPath", "ci/hooks"});
  fs::path dir = *hook_directory_for_repo(ctx, repo);
  fs::path hook = dir / "commit-msg";
  // A umask of 077 would cut a requested 0755 down to 0700, so this shows that the mode is set
  // regardless of it. The umask belongs to the whole process and is put back before the first
  // ASSERT, which could leave the test early.
  mode_t old = ::umask(077);
  auto w = write_policy_hook(hook, repo, "commit-msg");
  ::umask(old);
  ASSERT_TRUE(w.ok()) << w.error().message;
  struct stat st {};
  ASSERT_EQ(::stat(hook.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  std::string text = *ostrel::read_file(hook);
  // 43 characters are the shebang line (10) plus the marker line (33), newlines included.
  EXPECT_EQ(text.substr(0, 43), "#!/bin/sh\n# Ostrel policy enforcement hook\n");
  EXPECT_NE(text.find(" policy-hook commit-msg \"" + repo.string() + "\" \"$@\"\n"), std::string::npos);
  // Rewriting our own script is fine.
  EXPECT_TRUE(write_policy_hook(hook, repo, "commit-msg").ok());

  EXPECT_TRUE(remove_policy_hook(hook).ok());
  EXPECT_FALSE(fs::exists(hook));
  EXPECT_TRUE(remove_policy_hook(hook).ok());  // missing: nothing to do, nothing created
  EXPECT_FALSE(fs::exists(hook));

  // The marker anywhere in the text marks the file as ours.
  write(hook, "#!/bin/sh\necho hi\n# Ostrel policy enforcement hook\n");
  EXPECT_TRUE(remove_policy_hook(hook).ok());
  EXPECT_FALSE(fs::exists(hook));
}

TEST_F(PolicyFiles, UsersOwnHookIsLeftUntouched) {
  fs::path dir = *hook_directory_for_repo(ctx, repo);
  const std::string own = "#!/bin/sh\necho mine\n";
  for (const char* name : {"pre-push", "commit-msg"}) {
    write(dir / name, own);
    auto w = write_policy_hook(dir / name, repo, name);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.error().message, "refusing to replace " + (dir / name).string() + ": it is not an Ostrel policy hook");
    // Removal reports success for a foreign hook too; the unchanged bytes checked next show that
    // it did nothing.
    EXPECT_TRUE(remove_policy_hook(dir / name).ok());
    EXPECT_EQ(ostrel::read_file(dir / name), own);
  }
  // Not UTF-8: not ours either.
  write(dir / "commit-msg", "\xff\xfe# Ostrel policy enforcement hook");
  EXPECT_TRUE(remove_policy_hook(dir / "commit-msg").ok());
  EXPECT_TRUE(fs::exists(dir / "commit-msg"));
}

TEST_F(PolicyFiles, GitRunsTheScriptWithEveryArgumentIntact) {
  // A repository whose path holds every character the shell would otherwise interpret.
  fs::path odd = tmp.path / "re \"p\" $HOME `x` \\ o";
  init_repo(odd);
  // Stand-in for the service: records its arguments, one per line.
  fs::path recorder = tmp.path / "rec";
  // Writes next to itself through $0, so the result lands in tmp/args whatever folder git runs the
  // hook in. printf repeats its format for each argument, so an argument split by the shell would
  // show up as an extra line.
  write(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  fs::permissions(recorder, fs::perms::owner_all);
  fs::path hook = *hook_directory_for_repo(ctx, odd) / "commit-msg";
  EXPECT_TRUE(ostrel::write_file_atomic(hook, policy_hook_script(recorder.string(), odd, "commit-msg"), 0755).ok());
  write(odd / "f", "x");
  git(odd, {"add", "f"});
  git(odd, {"commit", "-q", "-m", "msg"});
  // The first three lines come from the script and the last is git's own argument, passed on by
  // "$@". It is relative because git runs the hook from the top of the working tree.
  EXPECT_EQ(ostrel::read_file(tmp.path / "args"),
            "policy-hook\ncommit-msg\n" + odd.string() + "\n.git/COMMIT_EDITMSG\n");
}

}  // namespace
