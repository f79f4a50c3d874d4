// Whole-path staging through the harness: the index afterwards against `git add` / `git reset`
// run on a twin repository.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "commands/commit/commit.h"
#include "ostrel/common/process.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// The tests share no repository: the names they give differ from one test to the next, so
// leftovers of one cannot change what another reads from git.
class ChangesStaging : public SessionSuite {};

// The same edits in two repositories: one driven through the harness, one by git.
struct Twins {
  fs::path ours, theirs;
};

// Leaves four kinds of unstaged change in both copies: a modified file, a deleted one, an
// untracked one and a modified one in a subfolder. Neither copy is opened in the harness; the
// caller does that for `ours`.
Twins make_twins(Session& s, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> files{{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"d/c.txt", "c\n"}};
  Twins t{s.make_repo(name + "-ours", files), s.make_repo(name + "-theirs", files)};
  for (const fs::path& r : {t.ours, t.theirs}) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before git or the harness reads it.
    std::ofstream(r / "a.txt") << "a changed\n";
    fs::remove(r / "b.txt");
    std::ofstream(r / "new.txt") << "new\n";
    std::ofstream(r / "d/c.txt") << "c changed\n";
  }
  return t;
}

// The steps build on one another, so their order matters. After the first, the index holds the new
// a.txt and new.txt and has lost b.txt; the fourth takes a.txt and new.txt back out; after the
// last, d/c.txt is the one path that still differs from HEAD.
TEST_F(ChangesStaging, StageAndUnstageLeaveTheIndexGitWouldLeave) {
  Session& s = *session;
  struct Step {
    const char* cmd;
    std::vector<std::string> paths;
    // The arguments need not mirror `paths`: git would reject missing.txt, so that step's twin
    // adds a.txt alone, which states that the harness skips a path found nowhere.
    std::vector<std::string> git_args;  // the same step done by git on the twin
  };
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
    // An empty `paths` vector becomes an empty JSON array, so the third step sends the key with no
    // entries rather than leaving it out.
    Reply r = s.call(step.cmd, Json{{"repoId", id}, {"paths", step.paths}});
    // Fatal, because later steps start from the index this one leaves. The streamed text is
    // evaluated only on failure, so `*r.error` is not touched when the call succeeded.
    ASSERT_TRUE(r.ok()) << step.cmd << ": " << *r.error;
    EXPECT_TRUE(r.result.is_null());
    s.git(t.theirs, step.git_args);
    // Each line holds mode, blob hash, stage number and path. A blob hash depends on content
    // alone, so the twins compare equal even if their commits have different hashes.
    EXPECT_EQ(s.git(t.ours, {"ls-files", "--stage"}), s.git(t.theirs, {"ls-files", "--stage"}))
        << step.cmd << " " << Json(step.paths).dump();
  }
}

TEST_F(ChangesStaging, FailuresAnswerTheirTextsAndWriteNothing) {
  Session& s = *session;
  fs::path repo = s.make_repo("failures", {{"a.txt", "a\n"}});
  // The tracked file must differ from the index here. Otherwise a stage that wrote a.txt before
  // failing on the next path would leave the same index, and the last check would notice nothing.
  std::ofstream(repo / "a.txt") << "changed\n";
  fs::create_directories(repo / "plain-folder");
  std::ofstream(repo / "plain-folder/x.txt") << "x\n";
  std::string id = s.open(repo);
  std::string index_before = s.git(repo, {"ls-files", "--stage"});
  // A repository with a staged file but no commit: unstaging needs HEAD to reset the entry to, and
  // here HEAD names no commit yet.
  fs::path empty = s.fresh_dir("nocommit");
  s.git(empty, {"init", "-q"});
  std::ofstream(empty / "f.txt") << "f\n";
  s.git(empty, {"add", "f.txt"});
  std::string empty_id = s.open(empty);

  struct Case {
    const char* cmd;
    Json args;
    // Where the text is just "status: ", the test pins that the call is refused with a status, not
    // which status or wording.
    const char* expected_prefix;
  };
  // Several cases put the good a.txt ahead of a bad path. They show that the list is staged as a
  // whole or not at all: the good entry must not reach the index before the bad one fails.
  const Case cases[] = {
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt", 3}}}, "invalid args `paths` for command `rpc_stage`: "},
      {"rpc_stage", Json{{"repoId", id}}, "invalid args `paths` for command `rpc_stage`: "},
      {"rpc_unstage", Json{{"repoId", 1}, {"paths", Json::array()}},
       "invalid args `repoId` for command `rpc_unstage`: "},
      {"rpc_stage", Json{{"repoId", ""}, {"paths", {"a.txt"}}}, "status: NotFound, message: \"repo not open\""},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt", "plain-folder"}}},
       "status: Internal, message: \"Failed to stage file plain-folder"},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt", "../outside.txt"}}}, "status: "},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {".git/config"}}}, "status: "},
      {"rpc_stage", Json{{"repoId", id}, {"paths", {"/etc/hostname"}}}, "status: "},
      {"rpc_unstage", Json{{"repoId", empty_id}, {"paths", {"f.txt"}}},
       "status: Internal, message: \"Failed to get HEAD: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    // The arguments are printed because many cases share a command, so the command name would not
    // tell which one failed.
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_THAT(failure_as(r, c.expected_prefix), ::testing::StartsWith(c.expected_prefix)) << c.args.dump();
  }
  EXPECT_EQ(s.git(repo, {"ls-files", "--stage"}), index_before);  // the failed stage wrote nothing
}

// One repository goes through four commit calls in order: refused for an empty index, made,
// amended, and refused for a badly typed argument. `base` is the commit that the made and the
// amended one must both have as parent.
TEST_F(ChangesStaging, CommitWritesWhatGitShowsAmendsAndSignsOffOnce) {
  Session& s = *session;
  fs::path repo = s.make_repo("commit", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  std::string base = s.git(repo, {"rev-parse", "HEAD"});

  // Nothing staged: git's refusal, HEAD unchanged.
  Reply empty = s.call("rpc_git_commit", Json{{"repoId", id}, {"message", "nothing"}, {"sign", false}});
  ASSERT_FALSE(empty.ok());
  EXPECT_THAT(empty.described(), ::testing::StartsWith("status: "));
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD"}), base);

  std::ofstream(repo / "a.txt") << "b\n";
  ASSERT_TRUE(s.call("rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt"}}}).ok());
  Reply made = s.call(
      "rpc_git_commit",
      Json{{"repoId", id}, {"message", "subject"}, {"description", "body line"}, {"sign", false}, {"signoff", true}});
  ASSERT_TRUE(made.ok()) << *made.error;
  std::string head = s.git(repo, {"rev-parse", "HEAD"});
  // The command answers the bare commit hash, while rev-parse ends its output with a newline, so
  // one is added before comparing.
  EXPECT_EQ(made.result.get<std::string>() + "\n", head);
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD~1"}), base);
  std::string body = s.git(repo, {"log", "-1", "--format=%B"});
  // Message and description are joined by a blank line, git's own split between subject and body.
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
  // An amend replaces the tip, so its parent is still `base`. Had a second commit been stacked on
  // top, HEAD~1 would be the hash read into `head` above.
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD~1"}), base);
  std::string again = s.git(repo, {"log", "-1", "--format=%B"});
  // Counts occurrences by restarting the search one character past the last hit. The description
  // already carries the trailer and sign-off is requested too, so a plain append would give 2.
  std::size_t trailers = 0;
  for (std::size_t at = again.find("Signed-off-by:"); at != std::string::npos;
       at = again.find("Signed-off-by:", at + 1))
    ++trailers;
  EXPECT_EQ(trailers, 1u) << again;

  // A string in place of the boolean is refused while the arguments are read, so the error has the
  // argument form and not a service status.
  Reply bad = s.call("rpc_git_commit", Json{{"repoId", id}, {"message", "m"}, {"sign", "yes"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(*bad.error, ::testing::StartsWith("invalid args `sign` for command `rpc_git_commit`: "));
}

// A signing key of the repository's own configuration (an SSH key file, which needs no agent):
// asked to sign, the commit verifies with git; not asked, a configured commit.gpgsign is overridden.
TEST_F(ChangesStaging, SignedCommitVerifiesWithGitAndAnUnsignedOneCarriesNoSignature) {
  Session& s = *session;
  fs::path keys = s.fresh_dir("signing-key");
  ProcessRun keygen;
  keygen.argv = {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "signer", "-f", (keys / "key").string()};
  // Has to come before the key files are read. A machine without the tool skips the test instead
  // of failing it.
  if (run_process(keygen).exit_code != 0) GTEST_SKIP() << "ssh-keygen is not available";
  std::ifstream pub(keys / "key.pub");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string public_key((std::istreambuf_iterator<char>(pub)), std::istreambuf_iterator<char>());
  // An allowed-signers line is a principal followed by the public key. Git looks the signing key
  // up here; a signature by an unlisted key would not be reported as G below.
  std::ofstream(keys / "allowed") << "t@example.com " << public_key;

  fs::path repo = s.make_repo("signed", {{"a.txt", "a\n"}});
  // The three settings go into this repository's own configuration, so signing has to pick them up
  // from there; the request itself carries no key.
  s.git(repo, {"config", "gpg.format", "ssh"});
  s.git(repo, {"config", "user.signingkey", (keys / "key").string()});
  s.git(repo, {"config", "gpg.ssh.allowedSignersFile", (keys / "allowed").string()});
  std::string id = s.open(repo);

  std::ofstream(repo / "a.txt") << "signed\n";
  ASSERT_TRUE(s.call("rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt"}}}).ok());
  Reply signed_commit = s.call("rpc_git_commit", Json{{"repoId", id}, {"message", "signed"}, {"sign", true}});
  ASSERT_TRUE(signed_commit.ok()) << *signed_commit.error;
  s.git(repo, {"verify-commit", "HEAD"});
  // %G? prints G for a good signature by a known signer and N for a commit with no signature.
  EXPECT_EQ(s.git(repo, {"log", "-1", "--format=%G?"}), "G\n");

  // Signing is now the default and the key still works, so leaving the flag out of the git call
  // would produce a signed commit. `sign` false therefore has to switch signing off actively.
  s.git(repo, {"config", "commit.gpgsign", "true"});
  std::ofstream(repo / "a.txt") << "unsigned\n";
  ASSERT_TRUE(s.call("rpc_stage", Json{{"repoId", id}, {"paths", {"a.txt"}}}).ok());
  Reply unsigned_commit = s.call("rpc_git_commit", Json{{"repoId", id}, {"message", "unsigned"}, {"sign", false}});
  ASSERT_TRUE(unsigned_commit.ok()) << *unsigned_commit.error;
  EXPECT_EQ(s.git(repo, {"log", "-1", "--format=%G?"}), "N\n");
  // Confirms that HEAD is the second commit, so the N above is not read from some other one.
  EXPECT_EQ(s.git(repo, {"log", "-1", "--format=%s"}), "unsigned\n");
}

TEST_F(ChangesStaging, StagedDiffIsGitsTextOfTheIndex) {
  Session& s = *session;
  fs::path repo = s.make_repo("stagedplain", {{"a.txt", "1\n2\n3\n"}});
  std::string id = s.open(repo);
  EXPECT_EQ(s.call("rpc_get_staged_diff", Json{{"repoId", id}}).result, "");
  std::ofstream(repo / "a.txt") << "1\ntwo\n3\n";
  // b.txt is never added. It is there to show that files outside the index stay out of the staged
  // diff.
  std::ofstream(repo / "b.txt") << "unstaged\n";
  s.git(repo, {"add", "a.txt"});
  Reply diff = s.call("rpc_get_staged_diff", Json{{"repoId", id}});
  ASSERT_TRUE(diff.ok()) << *diff.error;
  // With no diff settings changed by the test, the reply must equal git's output byte for byte,
  // the final newline included.
  EXPECT_EQ(diff.result, s.git(repo, {"diff", "--staged"}));
  // An id that was never handed out by opening a repository is answered with NotFound rather than
  // with an empty diff.
  Reply unknown = s.call("rpc_get_staged_diff", Json{{"repoId", "nope"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_THAT(unknown.described(), ::testing::StartsWith("status: NotFound"));
}

// Disabled until the git service states --no-color --no-ext-diff for its staged diff: today the
// user's diff.external runs and its output comes back as the diff.
TEST_F(ChangesStaging, StagedDiffHasNoColourCodesAndRunsNoExternalProgram) {
  Session& s = *session;
  fs::path repo = s.make_repo("stageddiff", {{"a.txt", "1\n2\n3\n"}});
  std::string id = s.open(repo);
  Reply none = s.call("rpc_get_staged_diff", Json{{"repoId", id}});
  ASSERT_TRUE(none.ok()) << *none.error;
  EXPECT_EQ(none.result, "");

  // The script lies beside the repository, not in it, so it cannot show up as an untracked file.
  // It needs the execute permission set below for git to be able to run it.
  fs::path external = repo.parent_path() / "stageddiff-external.sh";
  std::ofstream(external) << "#!/bin/sh\necho EXTERNAL-DIFF-RAN\n";
  fs::permissions(external, fs::perms::owner_all);
  s.git(repo, {"config", "color.diff", "always"});
  s.git(repo, {"config", "diff.external", external.string()});
  // This setting is left in force on both sides: the git command compared against below overrides
  // colour and the external program but not the prefix, so the expected text has no a/ and b/
  // before the paths.
  s.git(repo, {"config", "diff.noprefix", "true"});
  std::ofstream(repo / "a.txt") << "1\ntwo\n3\n";
  s.git(repo, {"add", "a.txt"});
  Reply diff = s.call("rpc_get_staged_diff", Json{{"repoId", id}});
  ASSERT_TRUE(diff.ok()) << *diff.error;
  const std::string text = diff.result.get<std::string>();
  // Terminal colour sequences start with the escape byte, so its absence rules them out without
  // listing single codes.
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find("EXTERNAL-DIFF-RAN"), std::string::npos) << text;
  EXPECT_EQ(text, s.git(repo, {"diff", "--staged", "--no-color", "--no-ext-diff"}));

  Reply unknown = s.call("rpc_get_staged_diff", Json{{"repoId", "nope"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_THAT(unknown.described(), ::testing::StartsWith("status: NotFound"));
}

std::string numbered(int n, const std::map<int, std::string>& replaced = {}) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    auto it = replaced.find(i);
    out += (it != replaced.end() ? it->second : "line " + std::to_string(i)) + "\n";
  }
  return out;
}

TEST_F(ChangesStaging, HunkAndChangeCommandsDoWhatGitsInteractiveModesDo) {
  Session& s = *session;
  // Three hunks; the middle one holds two changes that `s` splits apart.
  const std::string base = numbered(60);
  const std::string edited =
      numbered(60, {{3, "three"}, {28, "twenty-eight"}, {32, "thirty-two"}, {57, "fifty-seven"}});
  struct Case {
    const char* name;
    // Unstaging works on the diff between HEAD and index, which is empty until the edit has been
    // added; those cases set this to true.
    bool stage_all_first;
    const char* cmd;
    Json args;
    std::vector<std::string> git_args;
    // Replies fed to git's prompts, one letter per line: y takes a hunk, n leaves it, s splits it.
    // Their number and order must fit the hunks of `edited`, or they would answer the wrong
    // prompt.
    std::string answers;
  };
  const Case cases[] = {
      {"stage hunk", false, "rpc_stage_hunk", Json{{"hunkIndex", 2}}, {"add", "-p", "--", "f.txt"}, "n\nn\ny\n"},
      {"unstage hunk", true, "rpc_unstage_hunk", Json{{"hunkIndex", 0}}, {"reset", "-p", "--", "f.txt"}, "y\nn\nn\n"},
      {"discard hunk",
       false,
       "rpc_discard_hunk",
       Json{{"hunkIndex", 1}, {"oldStart", 25}, {"newStart", 25}},
       {"checkout", "-p", "--", "f.txt"},
       "n\ny\nn\n"},
      {"stage change",
       false,
       "rpc_stage_change",
       Json{{"hunkIndex", 1}, {"changeIndex", 1}},
       {"add", "-p", "--", "f.txt"},
       "n\ns\nn\ny\nn\n"},
      {"unstage change",
       true,
       "rpc_unstage_change",
       Json{{"hunkIndex", 1}, {"changeIndex", 0}},
       {"reset", "-p", "--", "f.txt"},
       "n\ns\ny\nn\nn\n"},
      {"discard change",
       false,
       "rpc_discard_change",
       Json{{"hunkIndex", 1}, {"changeIndex", 1}},
       {"checkout", "-p", "--", "f.txt"},
       "n\ns\nn\ny\nn\n"},
  };
  // Numbers the repositories so that every case starts from a fresh pair and no case sees what
  // another staged or discarded.
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "hunks" + std::to_string(n++);
    Twins t{s.make_repo(name + "-ours", {{"f.txt", base}}), s.make_repo(name + "-theirs", {{"f.txt", base}})};
    for (const fs::path& r : {t.ours, t.theirs}) {
      std::ofstream(r / "f.txt") << edited;
      if (c.stage_all_first) s.git(r, {"add", "f.txt"});
    }
    std::string id = s.open(t.ours);
    // The table entry is const and holds just what varies, so a copy receives the id and path
    // common to all cases.
    Json args = c.args;
    args["repoId"] = id;
    args["path"] = "f.txt";
    Reply r = s.call(c.cmd, args);
    ASSERT_TRUE(r.ok()) << c.name << ": " << *r.error;
    EXPECT_TRUE(r.result.is_null());
    s.git(t.theirs, c.git_args, c.answers);
    // The cached diff shows what happened to the index, the plain diff below what is left between
    // index and working tree. Both are needed: a discard that also altered the index, or a stage
    // that also altered the file, would escape one of them.
    EXPECT_EQ(s.git(t.ours, {"diff", "--cached", "--no-color"}), s.git(t.theirs, {"diff", "--cached", "--no-color"}))
        << c.name;
    EXPECT_EQ(s.git(t.ours, {"diff", "--no-color"}), s.git(t.theirs, {"diff", "--no-color"})) << c.name;
  }
}

TEST_F(ChangesStaging, StaleDiscardChangesNothingAndBadHunkArgumentsAreRefused) {
  Session& s = *session;
  fs::path repo = s.make_repo("stale", {{"f.txt", numbered(30)}});
  const std::string edited = numbered(30, {{3, "three"}, {25, "twenty-five"}});
  std::ofstream(repo / "f.txt") << edited;
  std::string id = s.open(repo);
  // Start lines the user saw that match no hunk any more.
  for (const char* cmd : {"rpc_discard_hunk", "rpc_discard_change"}) {
    Json args{{"repoId", id},     {"path", "f.txt"}, {"hunkIndex", 0},
              {"changeIndex", 0}, {"oldStart", 7},   {"newStart", 7}};
    Reply r = s.call(cmd, args);
    ASSERT_FALSE(r.ok()) << cmd;
    EXPECT_THAT(r.described(), ::testing::StartsWith("status: FailedPrecondition")) << cmd;
    // The file is read back whole, since a refused discard must leave the user's edit exactly as
    // it was.
    std::ifstream in(repo / "f.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), edited) << cmd;
  }
  struct Case {
    const char* cmd;
    Json args;
    const char* key;
  };
  // The cases cover a number sent as text, a negative index, an absent index and a fractional
  // start line. Every error has to name the offending key and the command.
  const Case cases[] = {
      {"rpc_stage_hunk", Json{{"repoId", id}, {"path", "f.txt"}, {"hunkIndex", "0"}}, "hunkIndex"},
      {"rpc_stage_hunk", Json{{"repoId", id}, {"path", "f.txt"}, {"hunkIndex", -1}}, "hunkIndex"},
      {"rpc_stage_change", Json{{"repoId", id}, {"path", "f.txt"}, {"hunkIndex", 0}}, "changeIndex"},
      {"rpc_discard_hunk", Json{{"repoId", id}, {"path", "f.txt"}, {"hunkIndex", 0}, {"oldStart", 1.5}}, "oldStart"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_THAT(*r.error,
                ::testing::StartsWith(std::string("invalid args `") + c.key + "` for command `" + c.cmd + "`: "));
  }
  // Some of the refused calls are stage commands on a file with real changes, so an empty cached
  // diff shows that none of them got as far as the index.
  EXPECT_EQ(s.git(repo, {"diff", "--cached"}), "");
}

TEST_F(ChangesStaging, HunkNumbersNameTheSameHunkWhateverTheDiffSettings) {
  Session& s = *session;
  // Square brackets form a character class in a git pathspec, so this file name also tests paths
  // that git could read as a pattern.
  const std::string path = "pages/[id].tsx";
  const std::string base = numbered(40);
  const std::string edited = numbered(40, {{5, "five"}, {10, "ten"}, {30, "thirty"}});
  // Only `ours` receives the unusual settings. The twin keeps three lines of context and thereby
  // defines which hunk a number means.
  Twins t{s.make_repo("settings-ours", {{path, base}}), s.make_repo("settings-theirs", {{path, base}})};
  fs::path external = t.ours.parent_path() / "settings-external.sh";
  std::ofstream(external) << "#!/bin/sh\necho EXTERNAL\n";
  fs::permissions(external, fs::perms::owner_all);
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"diff.noprefix", "true"},
                                                        {"color.diff", "always"},
                                                        {"diff.context", "1"},
                                                        {"diff.external", external.string()},
                                                        {"diff.upper.textconv", "tr a-z A-Z"}})
    s.git(t.ours, {"config", key, value});
  // Binds the upper-casing textconv to .tsx files. Attributes under .git/info are not part of the
  // working tree, so they add no change of their own to the diffs.
  std::ofstream(t.ours / ".git/info/attributes") << "*.tsx diff=upper\n";
  for (const fs::path& r : {t.ours, t.theirs}) std::ofstream(r / path) << edited;
  std::string id = s.open(t.ours);
  Reply diff = s.call("rpc_diff_get", Json{{"repoId", id}, {"path", path}});
  ASSERT_TRUE(diff.ok()) << *diff.error;
  // The page shows hunks with three lines of context: lines 5 and 10 share one, line 30 has its own.
  ASSERT_EQ(diff.result["hunks"].size(), 2u) << diff.result.dump();
  Reply r = s.call("rpc_stage_hunk", Json{{"repoId", id}, {"path", path}, {"hunkIndex", 1}});
  ASSERT_TRUE(r.ok()) << *r.error;
  s.git(t.theirs, {"add", "-p", "--", path}, "n\ny\n");
  // The settings are still active in `ours`, so the command line overrides them one by one;
  // without that the texts would differ in form even when the same hunk is staged.
  EXPECT_EQ(s.git(t.ours, {"-c", "diff.noprefix=false", "diff", "--cached", "--no-color", "--no-ext-diff",
                           "--no-textconv", "-U3"}),
            s.git(t.theirs, {"diff", "--cached", "--no-color", "-U3"}));
}

TEST_F(ChangesStaging, RestoreDoesWhatGitRestoreDoesAndDeleteStaysInsideTheTree) {
  Session& s = *session;
  struct Step {
    Json args;
    std::vector<std::string> git_args;
  };
  // The cases also fix the defaults: with `staged` absent the twin restores just the working tree,
  // and with `worktree` absent the working tree is still included, as the third step shows.
  // Restoring the index alone therefore takes an explicit `worktree` false, as in the second.
  const Step steps[] = {
      {Json{{"paths", {"a.txt"}}}, {"restore", "--worktree", "--", "a.txt"}},
      {Json{{"paths", {"b.txt"}}, {"staged", true}, {"worktree", false}}, {"restore", "--staged", "--", "b.txt"}},
      {Json{{"paths", {"d/c.txt"}}, {"staged", true}, {"source", "HEAD"}},
       {"restore", "--staged", "--worktree", "--source", "HEAD", "--", "d/c.txt"}},
  };
  Twins t = make_twins(s, "restore");
  // Adding the deleted b.txt stages its removal. The steps then start with a.txt changed in the
  // working tree only and with b.txt and d/c.txt changed in the index.
  for (const fs::path& r : {t.ours, t.theirs}) s.git(r, {"add", "d/c.txt", "b.txt"});
  std::string id = s.open(t.ours);
  for (const auto& step : steps) {
    Json args = step.args;
    args["repoId"] = id;
    Reply r = s.call("rpc_git_restore_paths", args);
    ASSERT_TRUE(r.ok()) << args.dump() << ": " << *r.error;
    s.git(t.theirs, step.git_args);
    // This status form lists modes and blob hashes of HEAD and index, and the plain diff below
    // adds the content of the working tree; together they show a restore that reached the wrong
    // side.
    EXPECT_EQ(s.git(t.ours, {"status", "--porcelain=v2", "--untracked-files=all"}),
              s.git(t.theirs, {"status", "--porcelain=v2", "--untracked-files=all"}))
        << args.dump();
    EXPECT_EQ(s.git(t.ours, {"diff"}), s.git(t.theirs, {"diff"})) << args.dump();
  }

  // From here on the twin is no longer compared, so files may be added to `ours` alone.
  fs::create_directories(t.ours / "ud/deep");
  std::ofstream(t.ours / "ud/deep/x.txt") << "x\n";
  fs::path outside = s.fresh_dir("outside-tree");
  std::ofstream(outside / "keep.txt") << "keep\n";
  // A link inside the tree that leads out of it: lnk/keep.txt looks like an inner path, and only
  // resolving the link shows that it is not.
  fs::create_directory_symlink(outside, t.ours / "lnk");
  // Without `recursive`, a folder that has content is refused and the file below it survives.
  Reply folder = s.call("rpc_repo_delete_paths", Json{{"repoId", id}, {"paths", {"ud"}}});
  EXPECT_FALSE(folder.ok());
  EXPECT_TRUE(fs::exists(t.ours / "ud/deep/x.txt"));
  Reply through_link = s.call("rpc_repo_delete_paths", Json{{"repoId", id}, {"paths", {"lnk/keep.txt"}}});
  ASSERT_FALSE(through_link.ok());
  EXPECT_THAT(through_link.described(), ::testing::StartsWith("status: "));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  Reply escape = s.call("rpc_repo_delete_paths", Json{{"repoId", id}, {"paths", {"../outside-tree/keep.txt"}}});
  EXPECT_FALSE(escape.ok());
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  // With `recursive` the same folder goes. The path that does not exist is no error and does not
  // stop the others from being deleted.
  Reply deleted = s.call("rpc_repo_delete_paths",
                         Json{{"repoId", id}, {"paths", {"new.txt", "ud", "not-there"}}, {"recursive", true}});
  ASSERT_TRUE(deleted.ok()) << *deleted.error;
  EXPECT_FALSE(fs::exists(t.ours / "new.txt"));
  EXPECT_FALSE(fs::exists(t.ours / "ud"));
  Reply bad = s.call("rpc_git_restore_paths", Json{{"repoId", id}, {"paths", {"a.txt"}}, {"staged", "yes"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(*bad.error, ::testing::StartsWith("invalid args `staged` for command `rpc_git_restore_paths`: "));
}

TEST_F(ChangesStaging, PatchesApplyWithAndWithoutTheIndexOrChangeNothing) {
  Session& s = *session;
  // The patch comes from git itself, on a third copy.
  fs::path source = s.make_repo("patch-source", {{"a.txt", "1\n2\n3\n"}, {"img.bin", std::string("\0\1", 2)}});
  std::ofstream(source / "a.txt") << "1\ntwo\n3\n";
  std::ofstream(source / "img.bin", std::ios::binary) << std::string("\0\2\3", 3);
  // --binary puts the content of img.bin into the patch; otherwise git would just note that the
  // files differ, and the patch could not be applied.
  const std::string patch = s.git(source, {"diff", "--binary"});
  for (bool to_index : {false, true}) {
    fs::path repo = s.make_repo(to_index ? "patch-index" : "patch-tree",
                                {{"a.txt", "1\n2\n3\n"}, {"img.bin", std::string("\0\1", 2)}});
    // The path is sent with a space on either side, so success also shows that surrounding blanks
    // are trimmed.
    Reply r =
        s.call("rpc_apply_patch",
               Json{{"repoPath", " " + repo.string() + " "}, {"patchContent", patch}, {"applyToIndex", to_index}});
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(r.result, (Json{{"applied_files", {"a.txt", "img.bin"}}, {"staged_to_index", to_index}}));
    // Applied to the index, file and index both change, so the whole patch appears in the cached
    // diff and nothing in the plain one. Applied to the tree alone, it is the other way round.
    EXPECT_EQ(s.git(repo, {"diff", "--binary"}), to_index ? "" : patch);
    EXPECT_EQ(s.git(repo, {"diff", "--cached", "--binary"}), to_index ? patch : "");
  }
  // A patch that does not apply changes nothing.
  fs::path other = s.make_repo("patch-other", {{"a.txt", "x\ny\nz\n"}});
  Reply refused =
      s.call("rpc_apply_patch", Json{{"repoPath", other.string()}, {"patchContent", patch}, {"applyToIndex", true}});
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.message, ::testing::StartsWith("patch does not apply cleanly: error: "));
  // The page offers the stale-patch way out by this reason.
  EXPECT_EQ(refused.code, "FailedPrecondition");
  EXPECT_EQ(refused.reason, "PATCH_REJECTED");
  EXPECT_EQ(s.git(other, {"status", "--porcelain"}), "");

  struct Case {
    Json args;
    std::string expected;
  };
  // The first case is bad in both path and patch and expects the path's error, which fixes the
  // order of the checks. These texts are compared in full, not by prefix.
  const Case cases[] = {
      {Json{{"repoPath", "  "}, {"patchContent", ""}, {"applyToIndex", false}}, "repo_path is empty"},
      {Json{{"repoPath", other.string()}, {"patchContent", ""}, {"applyToIndex", false}}, "patch_content is empty"},
      {Json{{"repoPath", other.string()}, {"patchContent", patch}},
       "invalid args `applyToIndex` for command `rpc_apply_patch`: command rpc_apply_patch missing required key applyToIndex"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.call("rpc_apply_patch", c.args).error, c.expected) << c.args.dump();
}

TEST(ChangesPatchPrograms, NoGitOnThePathAndAGitThatExitsAtOnce) {
  // Declared before the session because the setup callback fills it by reference; the test later
  // puts the stub git there.
  fs::path stub_dir;
  Session s([&](BundleStack& stack) {
    stub_dir = stack.dir / "patch-stubs";
    fs::create_directories(stub_dir);
    // The search path is cut down to the bundle and a folder that starts empty, so a git installed
    // on the machine is not found.
    stack.env["PATH"] = stack.bundle.string() + ":" + stub_dir.string();
  });
  const Json args{{"repoPath", s.stack().dir.string()}, {"patchContent", "not a patch\n"}, {"applyToIndex", false}};
  Reply no_git = s.call("rpc_apply_patch", args);
  EXPECT_EQ(no_git.code, "Internal");
  EXPECT_EQ(no_git.message, "failed to spawn git apply --check: No such file or directory");
  EXPECT_TRUE(no_git.reason.empty());
  // A git that leaves at once, before reading its input, and is reaped all the same.
  std::ofstream(stub_dir / "git") << "#!/bin/sh\nexit 0\n";
  fs::permissions(stub_dir / "git", fs::perms::owner_all);
  // 4 << 20 is 4,194,304 bytes, far more than a pipe normally buffers. The write is thus still
  // going on when the stub exits and has to fail; a short patch could fit into the buffer and hide
  // the case.
  std::string big(4 << 20, 'x');
  Reply r = s.call("rpc_apply_patch",
                   Json{{"repoPath", s.stack().dir.string()}, {"patchContent", big}, {"applyToIndex", false}});
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.message, ::testing::StartsWith("failed to write patch to git apply --check stdin: "));
  // A child that exited but was not waited for stays listed under its parent. The harness gets up
  // to five seconds to collect it, since this may happen after the reply.
  EXPECT_TRUE(wait_until(
      [&] {
        for (pid_t child : child_pids(s.harness_pid()))
          if (!process_alive(child)) return false;  // a zombie
        return true;
      },
      std::chrono::seconds(5)));
}

// A commit call that broke after it was sent may have made the commit: the answer says so first;
// one that never went out, or that the service refused, says only what happened.
TEST(CommitFailure, SaysTheCommitMayHaveLandedOnlyWhenTheCallBrokeInTransit) {
  using commands::CallFailure;
  using commands::commit::commit_failure;
  using commands::commit::kCommitMayHaveLanded;
  // UNKNOWN stands on both sides, so the code alone does not decide: "Stream removed" means the
  // call broke under way, while "Service was not ready" means that it was never sent.
  struct Case {
    grpc::StatusCode code;
    const char* message;
    bool may_have_landed;
  } cases[] = {
      {grpc::StatusCode::UNAVAILABLE, "Socket closed", true},
      {grpc::StatusCode::CANCELLED, "Cancelled", true},
      {grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded", true},
      {grpc::StatusCode::UNKNOWN, "Stream removed", true},
      {grpc::StatusCode::UNKNOWN, "Service was not ready: connection refused", false},
      {grpc::StatusCode::INTERNAL, "nothing to commit", false},
      {grpc::StatusCode::FAILED_PRECONDITION, "policy", false},
  };
  for (const auto& c : cases) {
    CallFailure f{grpc::Status(c.code, c.message), {}};
    commands::Failure failure = commit_failure(f);
    // rfind with position 0 tries a match at the start only, which makes this a prefix test.
    // Comparing it with the flag checks presence and absence alike.
    EXPECT_EQ(failure.message.rfind(kCommitMayHaveLanded, 0) == 0, c.may_have_landed) << c.message;
    // The notice goes in front of the original message and does not replace it, and the code below
    // is likewise passed on unchanged.
    EXPECT_TRUE(failure.message.ends_with(c.message)) << c.message;
    EXPECT_EQ(failure.code, commands::status_code_name(c.code));
  }
}

}  // namespace
}  // namespace ostrel::desktop::test
