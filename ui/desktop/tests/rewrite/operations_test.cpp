// Merge, rebase, cherry-pick, revert, reset and the conflict commands through the harness, with
// the same step done by git on a twin repository as the oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "commands/conflicts/conflicts.h"
#include "commands/rewrite/history_operations.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

// Runs history and conflict commands on one copy of a repository and the matching git steps on a
// second copy, then compares the two. `make_history` builds the branches once per session,
// `make_twins` copies them for a case, and `shape` turns a repository into text that can be
// compared. Refused requests are checked against a snapshot taken before them. The conflict tests
// leave a merge or cherry-pick stopped on a.txt and take it through resolving to its end or to an
// abort. The last test calls the label and mode functions directly, without a session.
class IntegrationCommands : public SessionSuite {};

// main: a.txt, c.txt changed; feature: b.txt added twice; clash: a.txt changed against main;
// merged: a merge commit of side into a branch off the first commit.
fs::path make_history(Session& s, const std::string& name) {
  // The branches must be created before main moves on: they start at the first commit, which makes
  // it the merge base for later steps and the commit that `feature~2` names.
  fs::path r = s.make_repo(name, {{"a.txt", "a1\n"}, {"c.txt", "c1\n"}});
  s.git(r, {"branch", "feature"});
  s.git(r, {"branch", "clash"});
  s.git(r, {"branch", "merged"});
  write_file(r / "c.txt", "c2\n");
  // `-a` stages changes to tracked files, so just the new files below need a separate `add`.
  s.git(r, {"commit", "-qam", "c2"});
  write_file(r / "a.txt", "a-main\n");
  s.git(r, {"commit", "-qam", "a main"});
  s.git(r, {"checkout", "-q", "feature"});
  write_file(r / "b.txt", "b1\n");
  s.git(r, {"add", "b.txt"});
  s.git(r, {"commit", "-qm", "b1"});
  // The second commit edits the file the first one added, so picking `feature~1` and `feature`
  // works in that order alone.
  write_file(r / "b.txt", "b2\n");
  s.git(r, {"commit", "-qam", "b2"});
  s.git(r, {"checkout", "-q", "clash"});
  write_file(r / "a.txt", "a-clash\n");
  s.git(r, {"commit", "-qam", "a clash"});
  s.git(r, {"checkout", "-q", "-b", "side", "merged"});
  write_file(r / "s.txt", "s\n");
  s.git(r, {"add", "s.txt"});
  s.git(r, {"commit", "-qm", "side"});
  s.git(r, {"checkout", "-q", "merged"});
  // `merged` needs a commit of its own; otherwise merging `side` would fast-forward and there
  // would be no merge commit for the mainline case. The first parent is "m", so picking with
  // mainline 1 brings in s.txt.
  write_file(r / "m.txt", "m\n");
  s.git(r, {"add", "m.txt"});
  s.git(r, {"commit", "-qm", "m"});
  s.git(r, {"merge", "-q", "--no-edit", "side"});
  // Copies inherit the checked-out branch, and the cases count on HEAD being main.
  s.git(r, {"checkout", "-q", "main"});
  return r;
}

// `ours` is changed by the commands and `theirs` by git. `id` belongs to `ours`; the other copy is
// never opened.
struct Twins {
  fs::path ours, theirs;
  std::string id;
};

// The history is made once and copied: each case gets two fresh copies of the same commits.
Twins make_twins(Session& s, const std::string& name) {
  static std::map<Session*, fs::path> templates;
  // An empty path marks a session without a template yet. The reference points into the map, so
  // assigning to it stores the path for the next call.
  fs::path& base = templates[&s];
  if (base.empty()) base = make_history(s, "history-template");
  Twins t{s.stack().dir / (name + "-ours"), s.stack().dir / (name + "-theirs"), ""};
  // The copy includes `.git`, so both twins hold the same commit ids. Existing files are not
  // overwritten but raise an error, so a name may be used once per session.
  for (const fs::path& r : {t.ours, t.theirs}) fs::copy(base, r, fs::copy_options::recursive);
  t.id = s.open(t.ours);
  return t;
}

// What the repository looks like: HEAD's tree, the index and the working tree's changes.
std::string shape(Session& s, const fs::path& repo) {
  // Commit ids are left out on purpose: they include the time of the commit and can differ between
  // twins with the same content. Tree and blob ids depend on content alone.
  return s.git(repo, {"rev-parse", "HEAD^{tree}"}) + s.git(repo, {"ls-files", "-s"}) +
         s.git(repo, {"status", "--porcelain"});
}

TEST_F(IntegrationCommands, OperationsLeaveTheRepositoryGitWouldLeave) {
  Session& s = *session;
  struct Case {
    const char* name;
    const char* cmd;
    Json args;  // "repoId" is added
    std::vector<std::vector<std::string>> git_steps;
  };
  // The list case passes an empty `commit`, since that key is required even when `commits` is
  // given. For resets the mode is trimmed but case-sensitive: " hard\n" is hard, while "Hard"
  // falls back to mixed, the mode also used when none is given.
  const Case cases[] = {
      {"merge", "rpc_git_merge", Json{{"source", "feature"}}, {{"merge", "-q", "--no-edit", "feature"}}},
      {"rebase", "rpc_git_rebase", Json{{"upstream", "feature"}}, {{"rebase", "-q", "feature"}}},
      {"pick", "rpc_git_cherry_pick", Json{{"commit", "feature~1"}}, {{"cherry-pick", "feature~1"}}},
      {"pick-list",
       "rpc_git_cherry_pick",
       Json{{"commit", ""}, {"commits", {"feature~1", "feature"}}},
       {{"cherry-pick", "feature~1", "feature"}}},
      {"pick-nocommit",
       "rpc_git_cherry_pick",
       Json{{"commit", "feature~1"}, {"noCommit", true}},
       {{"cherry-pick", "-n", "feature~1"}}},
      {"pick-mainline",
       "rpc_git_cherry_pick",
       Json{{"commit", "merged"}, {"mainline", 1}},
       {{"cherry-pick", "-m", "1", "merged"}}},
      {"revert", "rpc_git_revert", Json{{"commit", "HEAD~1"}}, {{"revert", "--no-edit", "HEAD~1"}}},
      {"reset-default", "rpc_git_reset", Json{{"target", "HEAD~1"}}, {{"reset", "-q", "HEAD~1"}}},
      {"reset-soft",
       "rpc_git_reset",
       Json{{"target", "HEAD~1"}, {"mode", "soft"}},
       {{"reset", "-q", "--soft", "HEAD~1"}}},
      {"reset-hard",
       "rpc_git_reset",
       Json{{"target", "HEAD~1"}, {"mode", " hard\n"}},
       {{"reset", "-q", "--hard", "HEAD~1"}}},
      {"reset-caps",
       "rpc_git_reset",
       Json{{"target", "HEAD~1"}, {"mode", "Hard"}},
       {{"reset", "-q", "--mixed", "HEAD~1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These operations move HEAD or change the index, so every case starts from its own pair.
    Twins t = make_twins(s, c.name);
    // A dirty file shows what each reset mode keeps.
    if (std::string(c.cmd) == "rpc_git_reset")
      for (const fs::path& r : {t.ours, t.theirs}) write_file(r / "c.txt", "dirty\n");
    Json args = c.args;
    args["repoId"] = t.id;
    Reply r = s.call(c.cmd, args);
    ASSERT_TRUE(r.ok()) << *r.error;
    ASSERT_TRUE(r.result.is_object());
    // The answer holds `message` and nothing else.
    EXPECT_EQ(r.result.size(), 1u);
    EXPECT_TRUE(r.result["message"].is_string());
    for (const auto& step : c.git_steps) s.git(t.theirs, step);
    // The dirty c.txt tells the reset modes apart. Going back over the commit that changed a.txt,
    // soft leaves that change staged, mixed leaves it unstaged, and both keep c.txt dirty; hard
    // leaves nothing to report.
    EXPECT_EQ(shape(s, t.ours), shape(s, t.theirs));
    // The count catches what `shape` cannot see. Merging `feature` gives 6 commits and rebasing
    // onto it gives 5, yet both end in the same files.
    EXPECT_EQ(s.git(t.ours, {"rev-list", "--count", "HEAD"}), s.git(t.theirs, {"rev-list", "--count", "HEAD"}));
  }
}

TEST_F(IntegrationCommands, BadArgumentsAndServiceRefusalsChangeNothing) {
  Session& s = *session;
  Twins t = make_twins(s, "refusals");
  // HEAD's commit id is added because `shape` holds just the tree; a new commit with the same
  // content would otherwise go unnoticed.
  std::string before = s.git(t.ours, {"rev-parse", "HEAD"}) + shape(s, t.ours);
  struct Case {
    const char* cmd;
    Json args;
    const char* prefix;
  };
  // A mainline must be an integer of at most 32 unsigned bits: 2.0 is refused although it is
  // whole, as are -1 and 4294967296. One wrong element refuses a whole list. The rows with a
  // status prefix pass the argument checks and are refused afterwards.
  const Case cases[] = {
      {"rpc_git_cherry_pick", Json{{"commits", {"feature"}}},
       "invalid args `commit` for command `rpc_git_cherry_pick`: "},
      {"rpc_git_cherry_pick", Json{{"commit", "feature"}, {"mainline", 2.0}},
       "invalid args `mainline` for command `rpc_git_cherry_pick`: "},
      {"rpc_git_revert", Json{{"commit", "HEAD"}, {"mainline", -1}},
       "invalid args `mainline` for command `rpc_git_revert`: "},
      {"rpc_git_revert", Json{{"commit", "HEAD"}, {"mainline", 4294967296LL}},
       "invalid args `mainline` for command `rpc_git_revert`: "},
      {"rpc_git_revert", Json{{"commit", "HEAD"}, {"commits", {"HEAD", 1}}},
       "invalid args `commits` for command `rpc_git_revert`: "},
      {"rpc_git_merge", Json{{"source", "feature"}, {"enableHooks", "yes"}},
       "invalid args `enableHooks` for command `rpc_git_merge`: "},
      {"rpc_git_reset", Json{{"target", nullptr}}, "invalid args `target` for command `rpc_git_reset`: "},
      {"rpc_git_rebase", Json::object(), "invalid args `upstream` for command `rpc_git_rebase`: "},
      // Names git would read as options never reach it as options.
      {"rpc_git_merge", Json{{"source", "--upload-pack=touch marker"}}, "status: "},
      {"rpc_git_rebase", Json{{"upstream", "--exec=touch marker"}}, "status: "},
      {"rpc_git_reset", Json{{"target", "--hard"}}, "status: "},
      {"rpc_git_merge", Json{{"source", "no-such-branch"}}, "status: "},
      {"rpc_git_cherry_pick", Json{{"commit", "feature"}, {"mainline", 1}}, "status: "},  // not a merge
  };
  for (const auto& c : cases) {
    Json args = c.args;
    args["repoId"] = t.id;
    Reply r = s.call(c.cmd, args);
    ASSERT_FALSE(r.ok()) << c.cmd << " " << args.dump();
    EXPECT_THAT(failure_as(r, c.prefix), StartsWith(c.prefix)) << args.dump();
    // Checked after every case, so a change is reported with the request that caused it. One pair
    // is enough because nothing may change.
    EXPECT_EQ(s.git(t.ours, {"rev-parse", "HEAD"}) + shape(s, t.ours), before) << args.dump();
  }
  // Two of the names carry `touch marker`; the file would exist if git had run either as a
  // command.
  EXPECT_FALSE(fs::exists(t.ours / "marker"));
  Reply unknown = s.call("rpc_git_merge", Json{{"repoId", "no-such-id"}, {"source", "feature"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_THAT(unknown.described(), StartsWith("status: NotFound, message: "));
}

TEST_F(IntegrationCommands, PreflightAgreesWithGitMergeTree) {
  Session& s = *session;
  Twins t = make_twins(s, "preflight");
  struct Case {
    Json args;
    const char* status;
  };
  // main and clash both changed a.txt, hence the conflict in either direction. `feature~2` is an
  // ancestor of `feature`, which allows a fast-forward; with the newer commit as current there is
  // nothing left to merge.
  const Case cases[] = {
      {Json{{"targetRef", "clash"}}, "conflicts"},
      {Json{{"targetRef", "feature"}, {"currentRef", nullptr}}, "clean-merge"},
      {Json{{"currentRef", "clash"}, {"targetRef", "main"}}, "conflicts"},
      {Json{{"currentRef", "feature~2"}, {"targetRef", "feature"}}, "fast-forward"},
      {Json{{"currentRef", "feature"}, {"targetRef", "feature~1"}}, "already-up-to-date"},
  };
  for (const auto& c : cases) {
    Json args = c.args;
    args["repoId"] = t.id;
    Reply r = s.call("rpc_git_conflict_preflight", args);
    ASSERT_TRUE(r.ok()) << *r.error;
    // `value` with a null default treats an absent `currentRef` and an explicit null alike, and
    // both stand for HEAD. The indexed read is reached just when the key holds a value.
    std::string current =
        c.args.value("currentRef", Json(nullptr)).is_null() ? "HEAD" : c.args["currentRef"].get<std::string>();
    std::string target = c.args["targetRef"];
    EXPECT_EQ(r.result["status"], c.status) << args.dump();
    EXPECT_EQ(r.result["current_ref"], current);
    EXPECT_EQ(r.result["target_ref"], target);
    // Git's line ends with a newline and the answer's id does not, so one is added.
    EXPECT_EQ(r.result["current_oid"].get<std::string>() + "\n", s.git(t.ours, {"rev-parse", current}));
    EXPECT_EQ(r.result["target_oid"].get<std::string>() + "\n", s.git(t.ours, {"rev-parse", target}));
    EXPECT_EQ(r.result["merge_base_oid"].get<std::string>() + "\n", s.git(t.ours, {"merge-base", current, target}));
    // merge-tree lists the conflicted paths after the tree id.
    std::string listed = s.git(t.ours, {"merge-tree", "--write-tree", "--name-only", current, target}, "", true);
    std::vector<std::string> expected;
    std::istringstream in(listed);
    std::string line;
    // The first line is the tree id and is dropped. Names follow up to a blank line, after which
    // git prints messages. For clash that leaves "a.txt"; a clean merge prints the tree id alone
    // and leaves an empty list.
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) expected.push_back(line);
    EXPECT_EQ(r.result["conflicting_paths"], Json(expected)) << args.dump();
  }
  EXPECT_THAT(s.git(t.ours, {"status", "--porcelain"}), ::testing::IsEmpty());  // nothing changed
}

TEST_F(IntegrationCommands, StoppedMergeShowsGitsStagesResolvesAndContinues) {
  Session& s = *session;
  Twins t = make_twins(s, "stopped");
  // The answer is not looked at, because a stop may count as success or failure. The comparison of
  // unmerged entries below proves that the merge stopped.
  s.call("rpc_git_merge", Json{{"repoId", t.id}, {"source", "clash"}});  // stops on a.txt, answered either way
  s.git(t.theirs, {"merge", "-q", "--no-edit", "clash"}, "", true);
  // `ls-files -u` lists the unmerged entries with stage and blob id, so equal output means the
  // same conflict with the same three versions.
  EXPECT_EQ(s.git(t.ours, {"ls-files", "-u"}), s.git(t.theirs, {"ls-files", "-u"}));

  Reply state = s.call("rpc_git_get_conflict_state", Json{{"repoId", t.id}});
  ASSERT_TRUE(state.ok()) << *state.error;
  EXPECT_EQ(state.result["active"], true);
  EXPECT_EQ(state.result["operation"], "merge");
  ASSERT_EQ(state.result["conflicts"].size(), 1u);
  // This refers into `state`, which must therefore stay alive and unchanged while `file` is used.
  const Json& file = state.result["conflicts"][0];
  EXPECT_EQ(file["path"], "a.txt");
  // The index keeps the merge base as stage 1, the current side as 2 and the incoming side as 3:
  // "a1", "a-main" and "a-clash" here.
  EXPECT_EQ(file["base"]["content"], s.git(t.ours, {"show", ":1:a.txt"}));
  EXPECT_EQ(file["ours"]["content"], s.git(t.ours, {"show", ":2:a.txt"}));
  EXPECT_EQ(file["theirs"]["content"], s.git(t.ours, {"show", ":3:a.txt"}));

  // A side the command does not know never reaches the service.
  for (const char* side : {"Theirs", "OURS", "", "our s"}) {
    // Names are matched by case, and a space inside a word is not removed. An empty side is
    // refused too and does not select a default.
    Reply bad = s.call("rpc_git_resolve_conflict_file", Json{{"repoId", t.id}, {"path", "a.txt"}, {"side", side}});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(*bad.error, "Resolution side must be 'ours', 'theirs', or 'manual'.");
  }
  // After the four refusals the conflict must still be there, with all its stages.
  EXPECT_EQ(s.git(t.ours, {"ls-files", "-u"}), s.git(t.theirs, {"ls-files", "-u"}));

  // The side is trimmed of a tab, a newline and also U+00A0, the no-break space, which a trim
  // limited to ASCII would keep.
  Reply resolved =
      s.call("rpc_git_resolve_conflict_file", Json{{"repoId", t.id}, {"path", "a.txt"}, {"side", "\t theirs\u00a0\n"}});
  ASSERT_TRUE(resolved.ok()) << *resolved.error;
  EXPECT_TRUE(resolved.result.is_null());
  // `checkout --theirs` writes the incoming version to the working tree but leaves the conflict in
  // the index; the `add` after it replaces the three stages with one entry.
  s.git(t.theirs, {"checkout", "--theirs", "--", "a.txt"});
  s.git(t.theirs, {"add", "a.txt"});
  EXPECT_EQ(s.git(t.ours, {"ls-files", "-s"}), s.git(t.theirs, {"ls-files", "-s"}));

  // A null message is accepted and the merge is still completed.
  Reply done = s.call("rpc_git_continue_conflict_operation", Json{{"repoId", t.id}, {"message", nullptr}});
  ASSERT_TRUE(done.ok()) << *done.error;
  ASSERT_TRUE(done.result.contains("message"));
  // `--no-edit` takes the message git prepared when the merge stopped, so no editor opens.
  s.git(t.theirs, {"commit", "-q", "--no-edit"});
  EXPECT_EQ(shape(s, t.ours), shape(s, t.theirs));
  // `HEAD^2` exists just for a commit with a second parent. An ordinary commit with the same files
  // would pass the `shape` check but fail here.
  EXPECT_EQ(s.git(t.ours, {"rev-parse", "HEAD^2"}), s.git(t.ours, {"rev-parse", "clash"}));

  Reply after = s.call("rpc_git_get_conflict_state", Json{{"repoId", t.id}});
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.result["active"], false);
  EXPECT_EQ(after.result["conflicts"], Json::array());
}

TEST_F(IntegrationCommands, ManualResolutionAndAbort) {
  Session& s = *session;
  Twins t = make_twins(s, "manual");
  std::string head = s.git(t.ours, {"rev-parse", "HEAD"});
  // The picked commit changes a.txt from the first commit's text while main has changed it too, so
  // the pick stops. The state check below confirms it.
  s.call("rpc_git_cherry_pick", Json{{"repoId", t.id}, {"commit", "clash"}});
  Reply state = s.call("rpc_git_get_conflict_state", Json{{"repoId", t.id}});
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state.result["operation"], "cherry-pick");
  Reply manual = s.call("rpc_git_resolve_conflict_file",
                        Json{{"repoId", t.id}, {"path", "a.txt"}, {"side", "manual"}, {"mergedContent", "joined\n"}});
  ASSERT_TRUE(manual.ok()) << *manual.error;
  // `:0:` names the resolved entry, which git has just when the path is no longer in conflict.
  EXPECT_EQ(s.git(t.ours, {"show", ":0:a.txt"}), "joined\n");
  EXPECT_THAT(s.git(t.ours, {"ls-files", "-u"}), ::testing::IsEmpty());

  // The abort comes after the resolution but before continuing, so it has to throw away a staged
  // result as well.
  Reply aborted = s.call("rpc_git_abort_conflict_operation", Json{{"repoId", t.id}});
  ASSERT_TRUE(aborted.ok()) << *aborted.error;
  EXPECT_TRUE(aborted.result["message"].is_string());
  EXPECT_EQ(s.git(t.ours, {"rev-parse", "HEAD"}), head);
  EXPECT_THAT(s.git(t.ours, {"status", "--porcelain"}), ::testing::IsEmpty());
  // Git keeps this file while a cherry-pick is in progress; if it stayed, the pick would not
  // really be over.
  EXPECT_FALSE(fs::exists(t.ours / ".git/CHERRY_PICK_HEAD"));
}

TEST(IntegrationLabels, TablesAndFallbacks) {
  using namespace commands::conflicts;
  using namespace commands::rewrite;
  // Numbers outside the table, above or below it, get the same label as 0 instead of reading past
  // its end.
  const std::pair<int, const char*> statuses[] = {
      {0, "unknown"},   {1, "already-up-to-date"},  {2, "fast-forward"}, {3, "clean-merge"},
      {4, "conflicts"}, {5, "unrelated-histories"}, {9, "unknown"},      {-1, "unknown"}};
  for (auto [n, label] : statuses) EXPECT_EQ(conflict_preflight_status_label(n), label) << n;
  // The fallback differs from the one above: an unlisted operation reads as "none", not "unknown".
  const std::pair<int, const char*> operations[] = {{0, "none"},   {1, "merge"},  {2, "cherry-pick"},
                                                    {3, "revert"}, {4, "rebase"}, {7, "none"}};
  for (auto [n, label] : operations) EXPECT_EQ(conflict_operation_label(n), label) << n;
  // A null revision becomes a full record with empty strings and a zero timestamp, so readers find
  // the same keys as for a real one.
  EXPECT_EQ(commands::to_json(conflict_revision_payload(nullptr)),
            (Json{{"author", ""}, {"hash", ""}, {"message", ""}, {"timestamp", 0}, {"content", ""}}));
  // Mode 2 is the answer for everything but "soft" and "hard" after trimming. "HARD" and "Soft"
  // land there too, which matches the reset case above where "Hard" behaved as mixed.
  const std::pair<std::optional<std::string>, int> modes[] = {
      {std::nullopt, 2}, {"soft", 1}, {" hard\n", 3}, {"mixed", 2}, {"", 2}, {"  ", 2}, {"Soft", 2}, {"HARD", 2}};
  for (const auto& [text, n] : modes) EXPECT_EQ(reset_mode_from_text(text), n) << text.value_or("null");
}

}  // namespace
}  // namespace ostrel::desktop::test
