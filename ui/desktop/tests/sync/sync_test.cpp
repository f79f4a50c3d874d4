// Pull and push through the harness against a bare repository, checked with git ls-remote and
// git rev-parse on both ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/git_daemon.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

class SyncCommands : public SessionSuite {};

// A bare origin, the clone the harness works in, and a second clone git works in.
struct Remote {
  fs::path origin, work, other;
  // What open() returned for work; the commands under test get it as repoId.
  std::string id;
};

Remote make_remote(Session& s, const std::string& name) {
  Remote r;
  fs::path seed = s.make_repo(name + "-seed", {{"a.txt", "a\n"}});
  r.origin = s.stack().dir / (name + "-origin.git");
  r.work = s.stack().dir / (name + "-work");
  r.other = s.stack().dir / (name + "-other");
  s.git(s.stack().dir, {"clone", "-q", "--bare", seed.string(), r.origin.string()});
  s.git(s.stack().dir, {"clone", "-q", "file://" + r.origin.string(), r.work.string()});
  s.git(s.stack().dir, {"clone", "-q", "file://" + r.origin.string(), r.other.string()});
  r.id = s.open(r.work);
  return r;
}

// The file name doubles as the commit message. The commit lands on whatever branch repo has
// checked out.
void commit_file(Session& s, const fs::path& repo, const std::string& file, const std::string& text) {
  std::ofstream(repo / file) << text;
  s.git(repo, {"add", file});
  s.git(repo, {"commit", "-qm", file});
}

// Asks the origin itself, not the tracking refs in work, so a push is judged by what really
// arrived. The output is "hash, tab, ref". For a ref that does not exist the output is empty, find
// gives npos and the result is "", which the tag deletion check relies on.
std::string remote_ref(Session& s, const Remote& r, const std::string& ref) {
  std::string out = s.git(r.work, {"ls-remote", "origin", ref});
  return out.substr(0, out.find('\t'));
}

// The local counterpart of remote_ref: the hash without its newline, so the two can be compared
// directly.
std::string head(Session& s, const fs::path& repo, const std::string& rev = "HEAD") {
  std::string out = s.git(repo, {"rev-parse", rev});
  return out.substr(0, out.find('\n'));
}

TEST_F(SyncCommands, PullAndPushMoveTheBranchesGitSees) {
  Session& s = *session;
  Remote r = make_remote(s, "roundtrip");
  // Puts the origin one commit ahead of work, which has no commits of its own yet, so the pull has
  // something to bring and nothing to reconcile.
  commit_file(s, r.other, "b.txt", "b\n");
  s.git(r.other, {"push", "-q", "origin", "main"});

  Reply pulled = s.call("rpc_git_pull", Json{{"repoId", r.id}});
  ASSERT_TRUE(pulled.ok()) << *pulled.error;
  EXPECT_EQ(pulled.result, (Json{{"message", "Pulled"}}));
  // Equal hashes mean work took over the very commit that other pushed, without a merge commit on
  // top.
  EXPECT_EQ(head(s, r.work), remote_ref(s, r, "refs/heads/main"));

  commit_file(s, r.work, "c.txt", "c\n");
  // A null remote and a tag of blanks must count as not given. If the blanks were taken as a tag,
  // this would not answer "Pushed" and main would not move.
  Reply pushed = s.call("rpc_git_push", Json{{"repoId", r.id}, {"remote", nullptr}, {"tag", "   "}});
  ASSERT_TRUE(pushed.ok()) << *pushed.error;
  EXPECT_EQ(pushed.result, (Json{{"message", "Pushed"}}));
  EXPECT_EQ(remote_ref(s, r, "refs/heads/main"), head(s, r.work));

  // A new branch with its upstream recorded.
  s.git(r.work, {"checkout", "-q", "-b", "topic"});
  commit_file(s, r.work, "t.txt", "t\n");
  Reply topic =
      s.call("rpc_git_push", Json{{"repoId", r.id}, {"remote", "origin"}, {"branch", "topic"}, {"setUpstream", true}});
  ASSERT_TRUE(topic.ok()) << *topic.error;
  EXPECT_EQ(remote_ref(s, r, "refs/heads/topic"), head(s, r.work));
  // "topic@{u}" resolves only when an upstream is configured, so this checks setUpstream and not
  // just the push.
  EXPECT_EQ(s.git(r.work, {"rev-parse", "--symbolic-full-name", "topic@{u}"}), "refs/remotes/origin/topic\n");

  // One tag out, then deleted on the remote only.
  s.git(r.work, {"tag", "-a", "-m", "release", "v1"});
  // The tag is given by its full ref name here and by its short name in the deletion below; both
  // forms must work.
  Reply tag = s.call("rpc_git_push", Json{{"repoId", r.id}, {"tag", "refs/tags/v1"}});
  ASSERT_TRUE(tag.ok()) << *tag.error;
  EXPECT_EQ(tag.result, (Json{{"message", "Pushed tag"}}));
  // v1 is an annotated tag, so both sides give the hash of the tag object, not of the commit it
  // points to.
  EXPECT_EQ(remote_ref(s, r, "refs/tags/v1"), head(s, r.work, "refs/tags/v1"));
  Reply gone = s.call("rpc_git_push", Json{{"repoId", r.id}, {"tag", "v1"}, {"deleteRemoteTag", true}});
  ASSERT_TRUE(gone.ok()) << *gone.error;
  EXPECT_EQ(gone.result, (Json{{"message", "Deleted remote tag"}}));
  EXPECT_EQ(remote_ref(s, r, "refs/tags/v1"), "");
  // deleteRemoteTag must leave the local tag alone.
  EXPECT_EQ(s.git(r.work, {"tag", "-l"}), "v1\n");
}

TEST_F(SyncCommands, ForceWithoutRebaseKeyRebasesTheLocalCommit) {
  Session& s = *session;
  Remote r = make_remote(s, "rebase");
  // Together with c.txt below, this makes the histories diverge: the origin has b.txt on top of
  // the shared commit, work has c.txt. A plain fast-forward is therefore impossible.
  commit_file(s, r.other, "b.txt", "b\n");
  s.git(r.other, {"push", "-q", "origin", "main"});
  commit_file(s, r.work, "c.txt", "c\n");
  std::string local = head(s, r.work);
  // A null rebase must act like a missing key, in which case force selects the rebase.
  Reply pulled = s.call("rpc_git_pull", Json{{"repoId", r.id}, {"force", true}, {"rebase", nullptr}});
  ASSERT_TRUE(pulled.ok()) << *pulled.error;
  EXPECT_EQ(head(s, r.work, "HEAD~1"), remote_ref(s, r, "refs/heads/main"));  // replayed on top
  // The replayed commit has a new parent and so a new hash. The merge count below rules out that a
  // merge commit joined the two sides.
  EXPECT_NE(head(s, r.work), local);
  EXPECT_EQ(s.git(r.work, {"rev-list", "--merges", "--count", "HEAD"}), "0\n");
}

TEST_F(SyncCommands, OptionLikeNamesAndBadArgumentsRunNothing) {
  Session& s = *session;
  Remote r = make_remote(s, "refusals");
  // Leaves work one commit ahead, so a push that ran in spite of a refusal would move main on the
  // origin and show in the comparison with before.
  commit_file(s, r.work, "c.txt", "c\n");
  std::string before = remote_ref(s, r, "refs/heads/main");
  // The planted values would make git run touch on this path if it took them for options instead
  // of names. As long as the file is absent, none of them was run.
  fs::path marker = s.stack().dir / "sync-marker";
  std::string planted = "--upload-pack=touch " + marker.string();
  std::string planted_push = "--receive-pack=touch " + marker.string();
  struct Case {
    const char* cmd;
    Json args;
    // The expected start of the error: "status: " for refused names and the unknown tag, "invalid
    // args" with the argument's name for a value of the wrong JSON type.
    const char* prefix;
  };
  const Case cases[] = {
      {"rpc_git_pull", Json{{"remote", planted}}, "status: "},
      {"rpc_git_pull", Json{{"remote", "origin"}, {"branch", planted}}, "status: "},
      {"rpc_git_push", Json{{"remote", planted_push}}, "status: "},
      {"rpc_git_push", Json{{"remote", "origin"}, {"branch", planted_push}}, "status: "},
      {"rpc_git_push", Json{{"remote", planted_push}, {"tag", "v1"}, {"deleteRemoteTag", true}}, "status: "},
      {"rpc_git_push", Json{{"force", "yes"}}, "invalid args `force` for command `rpc_git_push`: "},
      {"rpc_git_pull", Json{{"rebase", 1}}, "invalid args `rebase` for command `rpc_git_pull`: "},
      {"rpc_git_push", Json{{"tag", "missing"}}, "status: "},
  };
  for (const auto& c : cases) {
    Json args = c.args;
    // Added here, so that the table holds only the arguments that matter to each case.
    args["repoId"] = r.id;
    Reply reply = s.call(c.cmd, args);
    ASSERT_FALSE(reply.ok()) << c.cmd << " " << args.dump();
    EXPECT_THAT(failure_as(reply, c.prefix), StartsWith(c.prefix)) << args.dump();
  }
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(remote_ref(s, r, "refs/heads/main"), before);
  // The repository id is matched exactly: with a leading space it is not found, although remote
  // names and URLs are trimmed elsewhere.
  Reply padded = s.call("rpc_git_push", Json{{"repoId", " " + r.id}});
  ASSERT_FALSE(padded.ok());
  EXPECT_THAT(padded.described(), StartsWith("status: NotFound, message: "));
}

TEST_F(SyncCommands, RemoteChangesAgreeWithGitRemote) {
  Session& s = *session;
  Remote r = make_remote(s, "remotes");
  std::string url = "file://" + r.origin.string();
  struct Step {
    const char* cmd;
    Json args;
    std::string remotes;  // `git remote -v` afterwards
  };
  // The steps build on each other, so their order matters. fork is added, gets its own push URL,
  // loses it again, becomes mirror and is removed. Without a push URL git prints the fetch URL on
  // the push line as well, which is why clearing it restores the text of the first step. The
  // blanks around names and URLs must be gone from git's output.
  const Step steps[] = {
      {"rpc_repo_add_remote", Json{{"name", "fork"}, {"url", " " + url + " "}},
       "fork\t" + url + " (fetch)\nfork\t" + url + " (push)\norigin\t" + url + " (fetch)\norigin\t" + url +
           " (push)\n"},
      {"rpc_repo_set_remote_url", Json{{"name", "fork"}, {"url", "file:///elsewhere"}, {"pushUrl", true}},
       "fork\t" + url + " (fetch)\nfork\tfile:///elsewhere (push)\norigin\t" + url + " (fetch)\norigin\t" + url +
           " (push)\n"},
      {"rpc_repo_set_remote_url", Json{{"name", "fork"}, {"url", ""}, {"pushUrl", true}, {"clearPushUrl", true}},
       "fork\t" + url + " (fetch)\nfork\t" + url + " (push)\norigin\t" + url + " (fetch)\norigin\t" + url +
           " (push)\n"},
      {"rpc_repo_rename_remote", Json{{"name", " fork"}, {"newName", "mirror "}},
       "mirror\t" + url + " (fetch)\nmirror\t" + url + " (push)\norigin\t" + url + " (fetch)\norigin\t" + url +
           " (push)\n"},
      {"rpc_repo_remove_remote", Json{{"name", "mirror"}}, "origin\t" + url + " (fetch)\norigin\t" + url + " (push)\n"},
  };
  for (const auto& step : steps) {
    Json args = step.args;
    args["repoId"] = r.id;
    Reply reply = s.call(step.cmd, args);
    ASSERT_TRUE(reply.ok()) << step.cmd << ": " << *reply.error;
    EXPECT_TRUE(reply.result.is_null());
    // Compares the whole listing, so a change to origin by mistake would fail the step too.
    EXPECT_EQ(s.git(r.work, {"remote", "-v"}), step.remotes) << step.cmd;
  }

  // Fetch brings a new branch; prune drops it once it is gone from the origin.
  s.git(r.other, {"push", "-q", "origin", "main:gone"});
  Reply fetched = s.call("rpc_git_fetch", Json{{"repoId", r.id}, {"remote", nullptr}});
  ASSERT_TRUE(fetched.ok()) << *fetched.error;
  EXPECT_TRUE(fetched.result.contains("message"));
  EXPECT_EQ(s.git(r.work, {"rev-parse", "refs/remotes/origin/gone"}), s.git(r.other, {"rev-parse", "main"}));
  // An empty source before the colon deletes the branch on the origin. The tracking ref in work
  // stays until it is pruned.
  s.git(r.other, {"push", "-q", "origin", ":gone"});
  Reply pruned = s.call("rpc_repo_prune_remote", Json{{"repoId", r.id}, {"name", "origin"}});
  ASSERT_TRUE(pruned.ok()) << *pruned.error;
  // for-each-ref prints nothing for a missing ref, whereas rev-parse would report an error.
  EXPECT_EQ(s.git(r.work, {"for-each-ref", "refs/remotes/origin/gone"}), "");

  // Names that begin with a dash could be read as options by git, so both adding and fetching must
  // refuse them. The final listing shows that none was added.
  for (const char* name : {"--upload-pack=x", "-f"}) {
    Reply bad = s.call("rpc_repo_add_remote", Json{{"repoId", r.id}, {"name", name}, {"url", url}});
    ASSERT_FALSE(bad.ok()) << name;
    Reply bad_fetch = s.call("rpc_git_fetch", Json{{"repoId", r.id}, {"remote", name}});
    ASSERT_FALSE(bad_fetch.ok()) << name;
  }
  EXPECT_EQ(s.git(r.work, {"remote"}), "origin\n");
}

TEST_F(SyncCommands, FetchPullAndPushOverGitDaemon) {
  Session& s = *session;
  fs::path served = s.stack().dir / "daemon";
  fs::create_directories(served);
  fs::path seed = s.make_repo("daemon-seed", {{"a.txt", "a\n"}});
  s.git(s.stack().dir, {"clone", "-q", "--bare", seed.string(), (served / "origin.git").string()});
  // Serves the folder that holds the bare repository. It has to run before the clones below and
  // stay in scope to the end, because both clones have its URL as origin.
  GitDaemon daemon(served);
  fs::path work = s.stack().dir / "daemon-work", other = s.stack().dir / "daemon-other";
  s.git(s.stack().dir, {"clone", "-q", daemon.url("origin.git"), work.string()});
  s.git(s.stack().dir, {"clone", "-q", daemon.url("origin.git"), other.string()});
  std::string id = s.open(work);
  // Does what remote_ref does, for a clone that is not part of a Remote.
  auto far = [&](const std::string& ref) {
    std::string out = s.git(work, {"ls-remote", "origin", ref});
    return out.substr(0, out.find('\t'));
  };

  commit_file(s, other, "b.txt", "b\n");
  // One push moves main and creates side at the same commit, so the fetch is checked by the new
  // branch and the pull by main.
  s.git(other, {"push", "-q", "origin", "main", "main:side"});
  Reply fetched = s.call("rpc_git_fetch", Json{{"repoId", id}, {"remote", "origin"}});
  ASSERT_TRUE(fetched.ok()) << *fetched.error;
  EXPECT_EQ(head(s, work, "refs/remotes/origin/side"), head(s, other));
  Reply pulled = s.call("rpc_git_pull", Json{{"repoId", id}, {"remote", "origin"}, {"branch", "main"}});
  ASSERT_TRUE(pulled.ok()) << *pulled.error;
  EXPECT_EQ(head(s, work), head(s, other));

  commit_file(s, work, "c.txt", "c\n");
  // With neither remote nor branch given, the push has to work out its target from the checked-out
  // branch.
  Reply pushed = s.call("rpc_git_push", Json{{"repoId", id}});
  ASSERT_TRUE(pushed.ok()) << *pushed.error;
  EXPECT_EQ(far("refs/heads/main"), head(s, work));
  // Reads the tracking ref stored in work, which the push must have moved along with the branch on
  // the far end.
  EXPECT_EQ(s.git(work, {"rev-parse", "@{u}"}), s.git(work, {"rev-parse", "HEAD"}));

  // A push the far end refuses (not a fast-forward) is a failure, and nothing moved.
  s.git(other, {"pull", "-q", "--ff-only"});
  // other has just caught up with c.txt and now adds d.txt, while work adds e.txt on the same
  // parent. Neither tip contains the other, so the far end must turn down the push from work.
  commit_file(s, other, "d.txt", "d\n");
  s.git(other, {"push", "-q", "origin", "main"});
  commit_file(s, work, "e.txt", "e\n");
  Reply refused = s.call("rpc_git_push", Json{{"repoId", id}});
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.described(), StartsWith("status: "));
  // main still stands at other's commit, so the refused push changed nothing there.
  EXPECT_EQ(far("refs/heads/main"), head(s, other));
}

TEST_F(SyncCommands, CheckoutOfARemoteBranchCreatesItsTrackingBranch) {
  Session& s = *session;
  Remote r = make_remote(s, "tracking");
  // feature is created in other only, so work knows it solely as a remote branch after the fetch.
  s.git(r.other, {"checkout", "-q", "-b", "feature"});
  commit_file(s, r.other, "f.txt", "f\n");
  s.git(r.other, {"push", "-q", "origin", "feature"});
  ASSERT_TRUE(s.call("rpc_git_fetch", Json{{"repoId", r.id}, {"remote", "origin"}}).ok());

  Reply made = s.call("rpc_repo_checkout",
                      Json{{"repoId", r.id}, {"target", "origin/feature"}, {"force", false}, {"createBranch", true}});
  ASSERT_TRUE(made.ok()) << *made.error;
  EXPECT_EQ(s.git(r.work, {"symbolic-ref", "HEAD"}), "refs/heads/feature\n");
  // The last field is empty when branch and upstream are level, which leaves the trailing space in
  // the expected text.
  EXPECT_EQ(s.git(r.work, {"for-each-ref", "--format=%(refname) %(upstream) %(upstream:track)", "refs/heads/feature"}),
            "refs/heads/feature refs/remotes/origin/feature \n");
  EXPECT_THAT(s.git(r.work, {"branch", "-vv"}), ::testing::HasSubstr("[origin/feature]"));

  // Back on main, the full remote name switches to the existing branch instead of a second one.
  ASSERT_TRUE(s.call("rpc_repo_checkout", Json{{"repoId", r.id}, {"target", "main"}, {"force", false}}).ok());
  Reply again = s.call(
      "rpc_repo_checkout",
      Json{{"repoId", r.id}, {"target", "refs/remotes/origin/feature"}, {"force", false}, {"createBranch", true}});
  ASSERT_TRUE(again.ok()) << *again.error;
  EXPECT_EQ(s.git(r.work, {"symbolic-ref", "HEAD"}), "refs/heads/feature\n");
  // Exactly two local branches: the second checkout neither made a copy nor used the full ref name
  // as a branch name.
  EXPECT_EQ(s.git(r.work, {"for-each-ref", "--format=%(refname)", "refs/heads"}),
            "refs/heads/feature\nrefs/heads/main\n");
}

}  // namespace
}  // namespace ostrel::desktop::test
