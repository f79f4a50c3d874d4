// Stash commands through the harness; the same steps by git on a twin repository as the oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "commands/stash/stash_commands.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

class StashCommands : public SessionSuite {};

// Two repositories with the same three stashes: stash@{2} changes a.txt, stash@{1} b.txt plus an
// untracked file, stash@{0} a.txt again. The first is driven by the harness, the second by git.
struct Twins {
  fs::path ours, theirs;
  // The harness id belongs to `ours`; `theirs` is never opened there.
  std::string id;
};

// New stashes are pushed on top, so the first one made ends up with the highest index. Each push
// also returns the files to HEAD, which lets the next step start from a clean tree.
Twins make_twins(Session& s, const std::string& name) {
  Twins t{s.make_repo(name + "-ours", {{"a.txt", "a\n"}, {"b.txt", "b\n"}}),
          s.make_repo(name + "-theirs", {{"a.txt", "a\n"}, {"b.txt", "b\n"}}), ""};
  t.id = s.open(t.ours);
  struct Step {
    const char* file;
    const char* text;
    bool untracked;
    const char* message;
  };
  const Step steps[] = {{"a.txt", "a one\n", false, "first"},
                        {"b.txt", "b two\n", true, "second"},
                        {"a.txt", "a three\n", false, "third"}};
  for (const auto& st : steps) {
    for (const fs::path& r : {t.ours, t.theirs}) {
      write_file(r / st.file, st.text);
      if (st.untracked) write_file(r / "new.txt", "new\n");
    }
    // For stashes without untracked files the flag is sent as null, not false, so this also covers
    // a null optional argument.
    Reply made = s.call("rpc_repo_stash_create", Json{{"repoId", t.id},
                                                      {"message", st.message},
                                                      {"includeUntracked", st.untracked ? Json(true) : Json(nullptr)}});
    // Not fatal because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(made.ok()) << *made.error;
    EXPECT_TRUE(made.result.is_null());
    std::vector<std::string> args{"stash", "push", "-q", "-m", st.message};
    if (st.untracked) args.push_back("-u");
    s.git(t.theirs, args);
  }
  return t;
}

// The working tree and index as git shows them, untracked files included.
std::string worktree_state(Session& s, const fs::path& repo) {
  // Joins three outputs that hold no commit hash, so twins compare equal. Untracked files show up
  // by name only, not by content.
  return s.git(repo, {"status", "--porcelain", "-uall"}) + s.git(repo, {"diff"}) + s.git(repo, {"diff", "--cached"});
}

TEST_F(StashCommands, ListAndActionsByIndexAgreeWithGit) {
  Session& s = *session;
  Twins t = make_twins(s, "actions");
  Reply listed = s.call("rpc_repo_list_stashes", Json{{"repoId", t.id}});
  ASSERT_TRUE(listed.ok()) << *listed.error;
  auto git_list = s.git(t.ours, {"stash", "list", "--format=%s"});
  ASSERT_EQ(listed.result.size(), 3u) << git_list;
  const char* expected_messages[] = {"third", "second", "first"};
  // The list runs from newest to oldest. Git puts "On", the branch name and a colon before the
  // message, hence the substring match.
  for (std::size_t i = 0; i < 3; ++i) {
    const Json& e = listed.result[i];
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e.begin().key(), "id");
    EXPECT_THAT(e["message"].get<std::string>(), ::testing::HasSubstr(expected_messages[i])) << git_list;
  }
  EXPECT_EQ(worktree_state(s, t.ours), worktree_state(s, t.theirs));

  struct Step {
    const char* cmd;
    Json args;
    std::vector<std::string> git;
  };
  // The indexes follow the list as it changes. Apply takes "second" and keeps it; drop removes
  // "third", which moves "second" to 0 and "first" to 1; branch therefore takes "first" at index 1
  // and removes it, leaving "second" alone.
  const Step steps[] = {
      {"rpc_repo_stash_apply", Json{{"index", 1}}, {"stash", "apply", "-q", "stash@{1}"}},
      {"rpc_repo_stash_drop", Json{{"index", 0}}, {"stash", "drop", "-q", "stash@{0}"}},
      {"rpc_repo_stash_branch",
       Json{{"index", 1}, {"name", "from-stash"}},
       {"stash", "branch", "from-stash", "stash@{1}"}},
  };
  for (const auto& step : steps) {
    Json args = step.args;
    args["repoId"] = t.id;
    Reply r = s.call(step.cmd, args);
    ASSERT_TRUE(r.ok()) << step.cmd << ": " << *r.error;
    EXPECT_TRUE(r.result.is_null());
    s.git(t.theirs, step.git, "", true);
    EXPECT_EQ(worktree_state(s, t.ours), worktree_state(s, t.theirs)) << step.cmd;
    EXPECT_EQ(s.git(t.ours, {"stash", "list", "--format=%s"}), s.git(t.theirs, {"stash", "list", "--format=%s"}))
        << step.cmd;
  }
}

TEST_F(StashCommands, PopCleanAndPopThatCannotApplyKeepsTheStash) {
  Session& s = *session;
  Twins t = make_twins(s, "pop");
  Reply popped = s.call("rpc_repo_stash_pop", Json{{"repoId", t.id}, {"index", 0}});
  ASSERT_TRUE(popped.ok()) << *popped.error;
  s.git(t.theirs, {"stash", "pop", "-q", "stash@{0}"});
  EXPECT_EQ(worktree_state(s, t.ours), worktree_state(s, t.theirs));
  EXPECT_EQ(s.git(t.ours, {"stash", "list", "--format=%s"}), s.git(t.theirs, {"stash", "list", "--format=%s"}));

  // a.txt now holds "a three"; stash@{1} ("first") changes a.txt from "a": the pop conflicts.
  std::string stashes = s.git(t.ours, {"stash", "list"});
  Reply clash = s.call("rpc_repo_stash_pop", Json{{"repoId", t.id}, {"index", 1}});
  EXPECT_FALSE(clash.ok()) << "a pop that could not apply answered success";
  EXPECT_EQ(s.git(t.ours, {"stash", "list"}), stashes);
}

TEST_F(StashCommands, BadIndexesSendNothing) {
  Session& s = *session;
  Twins t = make_twins(s, "bad");
  std::string before = s.git(t.ours, {"stash", "list"}) + worktree_state(s, t.ours);
  for (const char* cmd :
       {"rpc_repo_stash_apply", "rpc_repo_stash_pop", "rpc_repo_stash_drop", "rpc_repo_stash_branch"}) {
    // The values bracket what an unsigned 32-bit index may be: 4294967296 is one past its maximum.
    // 2.0 is refused although it is whole, because it arrives as a floating-point number. All
    // commands get a `name`, so that the branch command cannot fail for lack of one.
    for (const Json& index : {Json(-1), Json(1.5), Json(2.0), Json("0"), Json(4294967296LL), Json(nullptr)}) {
      Reply r = s.call(cmd, Json{{"repoId", t.id}, {"index", index}, {"name", "b"}});
      ASSERT_FALSE(r.ok());
      EXPECT_THAT(*r.error, StartsWith(std::string("invalid args `index` for command `") + cmd + "`: "))
          << index.dump();
    }
    // 4294967295 still fits the type, so it passes the argument check and fails because no such
    // stash exists. The wording of that error is left open.
    Reply far = s.call(cmd, Json{{"repoId", t.id}, {"index", 4294967295LL}, {"name", "b"}});
    ASSERT_FALSE(far.ok()) << cmd;
  }
  Reply typed = s.call("rpc_repo_stash_create", Json{{"repoId", t.id}, {"message", 5}});
  ASSERT_FALSE(typed.ok());
  EXPECT_THAT(*typed.error, StartsWith("invalid args `message` for command `rpc_repo_stash_create`: "));
  Reply no_name = s.call("rpc_repo_stash_branch", Json{{"repoId", t.id}, {"index", 0}});
  ASSERT_FALSE(no_name.ok());
  EXPECT_THAT(*no_name.error, StartsWith("invalid args `name` for command `rpc_repo_stash_branch`: "));
  // A name starting with dashes could be taken by git for an option, so it must be refused and not
  // run.
  Reply option = s.call("rpc_repo_stash_branch", Json{{"repoId", t.id}, {"index", 0}, {"name", "--orphan"}});
  ASSERT_FALSE(option.ok());
  // One comparison at the end covers all the calls above: the stash list with its hashes, the
  // files and the index must be as they were.
  EXPECT_EQ(s.git(t.ours, {"stash", "list"}) + worktree_state(s, t.ours), before);
}

// Needs no session, since it feeds replies straight to the conversion: success gives no failure, a
// failed reply passes on its message, and a default reply, with success false and no message, gets
// the fallback text.
TEST(StashReplies, FailedReplyIsAnError) {
  gitclient::v1::StashActionResponse ok;
  ok.set_success(true);
  ok.set_message("done");
  EXPECT_EQ(commands::stash::stash_reply_failure(ok), std::nullopt);
  gitclient::v1::StashActionResponse failed;
  failed.set_message("conflict in a.txt");
  EXPECT_EQ(commands::stash::stash_reply_failure(failed),
            std::optional(commands::Failure{"Unknown", "conflict in a.txt", ""}));
  EXPECT_EQ(commands::stash::stash_reply_failure(gitclient::v1::StashActionResponse{}),
            std::optional(commands::Failure{"Unknown", "Stash action failed", ""}));
}

}  // namespace
}  // namespace ostrel::desktop::test
