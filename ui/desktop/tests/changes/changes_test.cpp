// Whole-path staging through the harness: the index afterwards against `git add` / `git reset`
// run on a twin repository.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// One Session serves the whole suite, so its state carries over from test to test. Each test
// therefore makes repositories under names of its own.
class ChangesStaging : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new Session(); }
  static void TearDownTestSuite() { delete session; }
  static Session* session;
};
Session* ChangesStaging::session = nullptr;

// The same edits in two repositories: one driven through the harness, one by git.
struct Twins {
  fs::path ours, theirs;
};

// Leaves four kinds of unstaged change in both repositories: an edit (a.txt), a deletion (b.txt),
// an untracked file (new.txt) and an edit inside a folder (d/c.txt). The contents must be
// identical, since the indexes are later compared by object id.
Twins make_twins(Session& s, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> files{{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"d/c.txt", "c\n"}};
  Twins t{s.make_repo(name + "-ours", files), s.make_repo(name + "-theirs", files)};
  for (const fs::path& r : {t.ours, t.theirs}) {
    std::ofstream(r / "a.txt") << "a changed\n";
    fs::remove(r / "b.txt");
    std::ofstream(r / "new.txt") << "new\n";
    std::ofstream(r / "d/c.txt") << "c changed\n";
  }
  return t;
}

// The steps build on each other: each starts from the index the step before it left, and both
// indexes are compared after every step.
TEST_F(ChangesStaging, StageAndUnstageLeaveTheIndexGitWouldLeave) {
  Session& s = *session;
  struct Step {
    const char* cmd;
    std::vector<std::string> paths;
    // Not always the same paths: `git add` refuses the whole call when a path matches nothing, so
    // missing.txt is left out on git's side, where the harness is expected to skip it.
    std::vector<std::string> git_args;  // the same step done by git on the twin
  };
  // Followed through for b.txt: the first step drops its entry because the file is deleted, and
  // the last one brings the entry back from HEAD. new.txt goes the other way: staged first, then
  // removed from the index by the unstage, as HEAD has no such file.
  const Step steps[] = {
      {"rpc_stage", {"a.txt", "b.txt", "new.txt"}, {"add", "-A", "--", "a.txt", "b.txt", "new.txt"}},
      {"rpc_stage", {"a.txt", "a.txt", "missing.txt"}, {"add", "--", "a.txt"}},  // twice, and a path nowhere
      {"rpc_stage", {}, {"status"}},                                             // nothing: the index stays
      {"rpc_unstage", {"new.txt", "a.txt"}, {"reset", "-q", "--", "new.txt", "a.txt"}},
      {"rpc_stage", {"d/c.txt"}, {"add", "--", "d/c.txt"}},
      {"rpc_unstage", {"b.txt"}, {"reset", "-q", "--", "b.txt"}},
  };
  Twins t = make_twins(s, "stage");
  std::string id = s.open(t.ours);
  for (const auto& step : steps) {
    Reply r = s.call(step.cmd, Json{{"repoId", id}, {"paths", step.paths}});
    // Stops at the first failure, because the later steps would start from the wrong index.
    ASSERT_TRUE(r.ok()) << step.cmd << ": " << *r.error;
    EXPECT_TRUE(r.result.is_null());
    s.git(t.theirs, step.git_args);
    // Lists mode, object id, stage number and path for each entry. Timestamps are not shown, so
    // the twins can match although their files were written at different moments.
    EXPECT_EQ(s.git(t.ours, {"ls-files", "--stage"}), s.git(t.theirs, {"ls-files", "--stage"}))
        << step.cmd << " " << Json(step.paths).dump();
  }
}

// Covers arguments of the wrong type or absent, an id that is not open, and paths that cannot be
// staged.
TEST_F(ChangesStaging, FailuresAnswerTheirTextsAndWriteNothing) {
  Session& s = *session;
  fs::path repo = s.make_repo("failures", {{"a.txt", "a\n"}});
  // Gives a.txt something to stage. Without this edit a half-done stage would leave the index as
  // it was, and the comparison at the end would prove nothing.
  std::ofstream(repo / "a.txt") << "changed\n";
  fs::create_directories(repo / "plain-folder");
  std::ofstream(repo / "plain-folder/x.txt") << "x\n";
  std::string id = s.open(repo);
  std::string index_before = s.git(repo, {"ls-files", "--stage"});
  // A repository with a staged file but no commit: unstaging restores entries from HEAD, and here
  // HEAD cannot be resolved.
  fs::path empty = s.fresh_dir("nocommit");
  s.git(empty, {"init", "-q"});
  std::ofstream(empty / "f.txt") << "f\n";
  s.git(empty, {"add", "f.txt"});
  std::string empty_id = s.open(empty);

  struct Case {
    const char* cmd;
    Json args;
    const char* expected_prefix;
  };
  // Where a good and a bad path come together, a.txt stands first, so the call must reject
  // everything even though an earlier path could have been staged. The paths that leave the
  // repository or enter .git are held only to the "status: " prefix.
  const Case cases[] = {
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt", 3}}}, "invalid args `paths` for command `rpc_stage`: "},
      {"rpc_stage", Json{{"repoId", id}}, "invalid args `paths` for command `rpc_stage`: "},
      {"rpc_unstage", Json{{"repoId", 1}, {"paths", Json::array()}}, "invalid args `repoId` for command `rpc_unstage`: "},
      {"rpc_stage", Json{{"repoId", ""}, {"paths", {"a.txt"}}}, "status: NotFound, message: \"repo not open\""},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt", "plain-folder"}}},
       "status: Internal, message: \"Failed to stage file plain-folder"},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt", "../outside.txt"}}}, "status: "},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {".git/config"}}}, "status: "},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"/etc/hostname"}}}, "status: "},
      {"rpc_unstage", Json{{"repoId", empty_id}, {"paths", {"f.txt"}}}, "status: Internal, message: \"Failed to get HEAD: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_THAT(*r.error, ::testing::StartsWith(c.expected_prefix)) << c.args.dump();
  }
  EXPECT_EQ(s.git(repo, {"ls-files", "--stage"}), index_before);  // the failed stage wrote nothing
}

// Follows one repository through a refused empty commit, a real commit, an amend and a bad
// argument. `base` stays the first commit throughout and is used to tell a new commit from a
// replaced one.
TEST_F(ChangesStaging, CommitWritesWhatGitShowsAmendsAndSignsOffOnce) {
  Session& s = *session;
  fs::path repo = s.make_repo("commit", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  std::string base = s.git(repo, {"rev-parse", "HEAD"});

  // Nothing staged: git's refusal, HEAD unchanged.
  Reply empty = s.call("rpc_git_commit", Json{{"repoId", id}, {"message", "nothing"}, {"sign", false}});
  ASSERT_FALSE(empty.ok());
  EXPECT_THAT(*empty.error, ::testing::StartsWith("status: "));
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD"}), base);

  std::ofstream(repo / "a.txt") << "b\n";
  ASSERT_TRUE(s.call("rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt"}}}).ok());
  Reply made = s.call("rpc_git_commit",
                      Json{{"repoId", id}, {"message", "subject"}, {"description", "body line"}, {"sign", false},
                           {"signoff", true}});
  ASSERT_TRUE(made.ok()) << *made.error;
  std::string head = s.git(repo, {"rev-parse", "HEAD"});
  // The reply is the bare commit id, while git's output ends in a newline, hence the one added
  // here.
  EXPECT_EQ(made.result.get<std::string>() + "\n", head);
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD~1"}), base);
  std::string body = s.git(repo, {"log", "-1", "--format=%B"});
  // The description follows the subject after a blank line, which is how git separates the two.
  EXPECT_THAT(body, ::testing::StartsWith("subject\n\nbody line\n"));
  EXPECT_THAT(body, ::testing::HasSubstr("Signed-off-by: T <t@example.com>"));

  // Amending with sign-off again keeps one trailer and the same parent.
  Reply amended = s.call("rpc_git_commit", Json{{"repoId", id},
                                                 {"message", "subject"},
                                                 {"description", "body line\n\nSigned-off-by: T <t@example.com>"},
                                                 {"amend", true},
                                                 {"sign", false},
                                                 {"signoff", true}});
  ASSERT_TRUE(amended.ok()) << *amended.error;
  // The parent is still `base`, so the amend replaced the commit; a commit added on top would have
  // the previous one as its parent.
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD~1"}), base);
  std::string again = s.git(repo, {"log", "-1", "--format=%B"});
  std::size_t trailers = 0;
  // Each search starts one character past the last hit. The description already carried the
  // trailer and signoff was set again, so a second one would show up here as a count of 2.
  for (std::size_t at = again.find("Signed-off-by:"); at != std::string::npos; at = again.find("Signed-off-by:", at + 1))
    ++trailers;
  EXPECT_EQ(trailers, 1u) << again;

  Reply bad = s.call("rpc_git_commit", Json{{"repoId", id}, {"message", "m"}, {"sign", "yes"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(*bad.error, ::testing::StartsWith("invalid args `sign` for command `rpc_git_commit`: "));
}

// The repository's own settings are turned against the command: forced colour and an external diff
// program must have no effect on the text returned.
TEST_F(ChangesStaging, StagedDiffHasNoColourCodesAndRunsNoExternalProgram) {
  Session& s = *session;
  fs::path repo = s.make_repo("stageddiff", {{"a.txt", "1\n2\n3\n"}});
  std::string id = s.open(repo);
  Reply none = s.call("rpc_get_staged_diff", Json{{"repoId", id}});
  ASSERT_TRUE(none.ok()) << *none.error;
  // Nothing staged is a successful, empty diff, not an error.
  EXPECT_EQ(none.result, "");

  // Kept beside the repository instead of inside it, so it does not become an untracked file
  // there.
  fs::path external = repo.parent_path() / "stageddiff-external.sh";
  std::ofstream(external) << "#!/bin/sh\necho EXTERNAL-DIFF-RAN\n";
  fs::permissions(external, fs::perms::owner_all);
  s.git(repo, {"config", "color.diff", "always"});
  s.git(repo, {"config", "diff.external", external.string()});
  s.git(repo, {"config", "diff.noprefix", "true"});
  std::ofstream(repo / "a.txt") << "1\ntwo\n3\n";
  s.git(repo, {"add", "a.txt"});
  Reply diff = s.call("rpc_get_staged_diff", Json{{"repoId", id}});
  ASSERT_TRUE(diff.ok()) << *diff.error;
  const std::string text = diff.result.get<std::string>();
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find("EXTERNAL-DIFF-RAN"), std::string::npos) << text;
  // The reference call turns off colour and the external program but says nothing about prefixes,
  // so diff.noprefix still applies: the command has to honour that setting and print paths without
  // a/ and b/.
  EXPECT_EQ(text, s.git(repo, {"diff", "--staged", "--no-color", "--no-ext-diff"}));

  Reply unknown = s.call("rpc_get_staged_diff", Json{{"repoId", "nope"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_THAT(*unknown.error, ::testing::StartsWith("status: NotFound"));
}

}  // namespace
}  // namespace ostrel::desktop::test
