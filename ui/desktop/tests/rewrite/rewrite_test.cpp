// Interactive rebase against `git rebase -i` with a written todo list on a twin, and the restore
// point's undo and redo moving the branch to the restore point's commits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "commands/rewrite/restore_points.h"
#include "commands/rewrite/interactive_rebase.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

// Runs the rewrite commands by name through a session's JSON calls and checks the branch they
// leave against one that plain git rewrote. The fixture adds nothing to SessionSuite and only
// groups the tests. Tests share one stack directory, so each passes its own name to
// make_rewrite_twins to keep the folders apart.
class RewriteCommands : public SessionSuite {};

// Cuts the output at the first newline so that the id compares equal to ids taken from JSON
// answers. Without a newline, find gives npos and the whole text is returned.
std::string rev(Session& s, const fs::path& repo, const std::string& what) {
  std::string out = s.git(repo, {"rev-parse", what});
  return out.substr(0, out.find('\n'));
}

// A repository with three commits after the first, and its copy for git.
struct RewriteTwins {
  fs::path ours, theirs;
  std::string id;
};

RewriteTwins make_rewrite_twins(Session& s, const std::string& name) {
  fs::path base = s.make_repo(name + "-base", {{"a.txt", "a\n"}});
  // Each commit adds a file of its own, so melding or rewording them cannot conflict.
  for (const char* step : {"one", "two", "three"}) {
    std::ofstream(base / (std::string(step) + ".txt")) << step << "\n";
    s.git(base, {"add", "-A"});
    s.git(base, {"commit", "-qm", step});
  }
  RewriteTwins t{s.stack().dir / (name + "-ours"), s.stack().dir / (name + "-theirs"), ""};
  fs::copy(base, t.ours, fs::copy_options::recursive);
  fs::copy(base, t.theirs, fs::copy_options::recursive);
  t.id = s.open(t.ours);
  return t;
}

TEST_F(RewriteCommands, PlanRunsAsGitRebaseInteractiveAndUndoRedoMoveTheBranch) {
  Session& s = *session;
  RewriteTwins t = make_rewrite_twins(s, "plan");
  // With no rebase run yet the lookup succeeds with null; it is not an error.
  Reply none = s.call("rpc_get_latest_rebase_checkpoint", Json{{"repoId", t.id}});
  ASSERT_TRUE(none.ok()) << *none.error;
  EXPECT_TRUE(none.result.is_null());

  // The start commit is part of the plan: HEAD~2 is "one", so the preview must match the range
  // HEAD~3..HEAD, oldest first.
  Reply preview = s.call("rpc_preview_interactive_rebase", Json{{"repoId", t.id}, {"startCommit", "HEAD~2"}});
  ASSERT_TRUE(preview.ok()) << *preview.error;
  std::vector<std::string> ids;
  for (const Json& c : preview.result["commits"]) ids.push_back(c["commit_id"]);
  std::string listed = s.git(t.ours, {"rev-list", "--reverse", "HEAD~3..HEAD"});
  std::string joined;
  for (const auto& id : ids) joined += id + "\n";
  EXPECT_EQ(joined, listed);
  // Stops the test here on a wrong count, because ids[0] to ids[2] are indexed below.
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(preview.result["commits"][0]["summary"], "one");

  std::string before = rev(s, t.ours, "HEAD");
  // Padding, mixed case and a null message are all accepted. The plan folds "two" into "one" and
  // renames "three", which leaves two commits on top of the first.
  Json steps = Json::array({Json{{"commit_id", ids[0]}, {"action", " PICK "}},
                            Json{{"commit_id", ids[1]}, {"action", "fixup"}, {"new_message", nullptr}},
                            Json{{"commit_id", ids[2]}, {"action", "\treword\t"}, {"new_message", "third, renamed"}}});
  // The start commit is the first commit of the plan.
  Reply started =
      s.call("rpc_start_interactive_rebase", Json{{"repoId", t.id}, {"startCommit", ids[0]}, {"steps", steps}});
  ASSERT_TRUE(started.ok()) << *started.error;
  EXPECT_TRUE(started.result.contains("message"));

  fs::path todo = s.stack().dir / "plan-todo";
  // The third step is a plain pick here because reword would open an editor for the message; the
  // amend afterwards does the renaming instead.
  std::ofstream(todo) << "pick " << ids[0] << "\nfixup " << ids[1] << "\npick " << ids[2] << "\n";
  s.git(t.theirs, {"-c", "sequence.editor=cp " + todo.string(), "rebase", "-q", "-i", "HEAD~3"});
  s.git(t.theirs, {"commit", "-q", "--amend", "-m", "third, renamed"});
  // Trees are compared, not commit ids, since an id also covers the committer and time. HEAD~1 is
  // "one" with the content of "two" folded in.
  EXPECT_EQ(rev(s, t.ours, "HEAD^{tree}"), rev(s, t.theirs, "HEAD^{tree}"));
  EXPECT_EQ(rev(s, t.ours, "HEAD~1^{tree}"), rev(s, t.theirs, "HEAD~1^{tree}"));
  // Comparing whole logs also checks the number of commits and that the fixup dropped the subject
  // "two".
  EXPECT_EQ(s.git(t.ours, {"log", "--format=%s"}), s.git(t.theirs, {"log", "--format=%s"}));
  std::string after = rev(s, t.ours, "HEAD");

  Reply latest = s.call("rpc_get_latest_rebase_checkpoint", Json{{"repoId", t.id}});
  ASSERT_TRUE(latest.ok()) << *latest.error;
  EXPECT_EQ(latest.result["operation"], "interactive-rebase");
  EXPECT_EQ(latest.result["before_commit"], before);
  EXPECT_EQ(latest.result["after_commit"], after);
  EXPECT_EQ(latest.result["can_undo"], true);
  EXPECT_EQ(latest.result["plan"]["fixup_count"], 1);
  EXPECT_EQ(latest.result["plan"]["reword_count"], 1);

  Reply undone = s.call("rpc_undo_latest_rebase", Json{{"repoId", t.id}});
  ASSERT_TRUE(undone.ok()) << *undone.error;
  // `undone` tells the state of the restore point, not whether the call worked: true after the
  // undo, false after the redo.
  EXPECT_EQ(undone.result["undone"], true);
  EXPECT_EQ(rev(s, t.ours, "HEAD"), before);
  Reply redone = s.call("rpc_redo_latest_rebase", Json{{"repoId", t.id}});
  ASSERT_TRUE(redone.ok()) << *redone.error;
  EXPECT_EQ(redone.result["undone"], false);
  EXPECT_EQ(rev(s, t.ours, "HEAD"), after);
  // Nothing is undone any more, so a second redo must fail and leave the branch where it is.
  Reply again = s.call("rpc_redo_latest_rebase", Json{{"repoId", t.id}});
  ASSERT_FALSE(again.ok());
  EXPECT_THAT(again.described(), StartsWith("status: "));
  EXPECT_EQ(rev(s, t.ours, "HEAD"), after);
}

TEST_F(RewriteCommands, BadPlansSendNothing) {
  Session& s = *session;
  RewriteTwins t = make_rewrite_twins(s, "badplan");
  std::string head = rev(s, t.ours, "HEAD");
  // A real commit, so that rows with a bad action or a wrong type fail for that reason and not for
  // an unknown id.
  std::string id = rev(s, t.ours, "HEAD");
  struct Case {
    Json steps;
    std::string error;  // exact, or a prefix when it ends in ": "
  };
  const std::string kStepsArg = "invalid args `steps` for command `rpc_start_interactive_rebase`: ";
  // An unsupported action is quoted as it was sent, so " Edit " keeps its spaces and capital, and
  // with two bad steps the first one is named. In the last row the commit id has the form of a git
  // option; the check for the file `x` at the end shows that it was not run as one.
  const Case cases[] = {
      {Json::array({Json{{"commit_id", id}, {"action", "p"}}}), "Unsupported interactive rebase action: p"},
      {Json::array({Json{{"commit_id", id}, {"action", " Edit "}}, Json{{"commit_id", id}, {"action", "exec"}}}),
       "Unsupported interactive rebase action:  Edit "},
      {Json::array({Json{{"commit_id", id}, {"action", ""}}}), "Unsupported interactive rebase action: "},
      {Json::array({Json{{"action", "pick"}}}), kStepsArg + "missing field `commit_id`"},
      {Json::array({Json{{"commit_id", id}, {"action", 1}}}),
       kStepsArg + "invalid type: integer `1`, expected a string"},
      {Json::array({Json{{"commit_id", id}, {"action", "pick"}, {"new_message", 3}}}),
       kStepsArg + "invalid type: integer `3`, expected a string"},
      {Json::array({5}), kStepsArg + "invalid type: integer `5`, expected struct InteractiveRebaseStepInputPayload"},
      {Json("pick"), kStepsArg + "invalid type: string \"pick\", expected a sequence"},
      {Json::array({Json{{"commit_id", "--exec=touch x"}, {"action", "pick"}}}), "status: "},
  };
  for (const auto& c : cases) {
    Reply r =
        s.call("rpc_start_interactive_rebase", Json{{"repoId", t.id}, {"startCommit", "HEAD~3"}, {"steps", c.steps}});
    ASSERT_FALSE(r.ok()) << c.steps.dump();
    // The row with the empty action also takes this branch, because its full message ends in ": ".
    if (c.error.ends_with(": ")) {
      EXPECT_THAT(failure_as(r, c.error), StartsWith(c.error)) << c.steps.dump();
    } else {
      EXPECT_EQ(failure_as(r, c.error), c.error);
    }
    EXPECT_EQ(rev(s, t.ours, "HEAD"), head);
  }
  // Refused plans must leave no restore point behind, so there is nothing to undo.
  Reply none = s.call("rpc_undo_latest_rebase", Json{{"repoId", t.id}});
  ASSERT_FALSE(none.ok());
  EXPECT_FALSE(fs::exists(t.ours / "x"));
}

TEST(RewriteRecords, ActionWordsAndCheckpointDefaults) {
  using commands::rewrite::interactive_rebase_action_value;
  const std::pair<const char*, int> accepted[] = {{"pick", 1},  {"PICK", 1},   {" squash", 2},
                                                  {"FixUp", 3}, {"drop\n", 4}, {"\treword\t", 5}};
  for (auto [w, n] : accepted) EXPECT_EQ(*interactive_rebase_action_value(w), n) << w;
  // Git's one-letter short forms are refused, and so are edit and exec.
  for (const char* w : {"p", "s", "f", "d", "r", "edit", "exec", ""}) {
    auto r = interactive_rebase_action_value(w);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, std::string("Unsupported interactive rebase action: ") + w);
  }
  gitclient::v1::RebaseCheckpoint c;
  // Both numbers lie outside the known values. An unknown operation falls back to "rebase", while
  // an unknown reset mode becomes null.
  c.set_operation(static_cast<gitclient::v1::RebaseOperationKind>(9));
  c.set_reset_mode(static_cast<gitclient::v1::ResetMode>(7));
  Json j = commands::to_json(commands::rewrite::rebase_checkpoint_payload(c));
  EXPECT_EQ(j["operation"], "rebase");
  EXPECT_TRUE(j["reset_mode"].is_null());
  EXPECT_TRUE(j["plan"].is_null());
  EXPECT_TRUE(j["upstream_ref"].is_null());
  EXPECT_EQ(j["branch_ref"], "");
  EXPECT_EQ(j["affected_commits"], Json::array());
  // Pins the number of keys, so a field added to or dropped from the payload shows up here.
  EXPECT_EQ(j.size(), 17u);
  c.set_operation(static_cast<gitclient::v1::RebaseOperationKind>(2));
  c.set_reset_mode(static_cast<gitclient::v1::ResetMode>(2));
  // Calling mutable_plan() is enough to make the plan present; it then appears as an object of
  // five zero counts instead of null.
  c.mutable_plan();
  j = commands::to_json(commands::rewrite::rebase_checkpoint_payload(c));
  EXPECT_EQ(j["operation"], "interactive-rebase");
  EXPECT_EQ(j["reset_mode"], "mixed");
  EXPECT_EQ(j["plan"],
            (Json{{"pick_count", 0}, {"squash_count", 0}, {"fixup_count", 0}, {"drop_count", 0}, {"reword_count", 0}}));
}

}  // namespace
}  // namespace ostrel::desktop::test
