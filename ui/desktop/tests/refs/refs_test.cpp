// Branch and tag commands through the harness against git's own view of the same repository.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "commands/refs/branch_commands.h"
#include "ostrel/common/process.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

class BranchCommands : public SessionSuite {};

// The newline that ends the text adds no empty last element, so "a\nb\n" gives two entries and an
// empty text gives none.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A clone whose main is one ahead and one behind its upstream, a feature branch tracking
// origin/feature in step, and a local branch without upstream.
struct Tracked {
  fs::path origin, work;
  std::string id;
};

// The order of steps makes the divergence. The work clone is taken before the seed pushes its
// second commit, so the later fetch puts main one behind, and the local commit then puts it one
// ahead. The repository is opened last, when its refs are final.
Tracked make_tracked(Session& s, const std::string& name) {
  Tracked t;
  fs::path seed = s.make_repo(name + "-seed", {{"a.txt", "a\n"}});
  // This must come before the bare clone, or origin would have no feature branch for the work
  // clone to track.
  s.git(seed, {"branch", "feature"});
  t.origin = s.fresh_dir(name + "-origin.git");
  s.git(t.origin, {"clone", "-q", "--bare", seed.string(), t.origin.string()});
  t.work = s.stack().dir / (name + "-work");
  s.git(s.stack().dir, {"clone", "-q", t.origin.string(), t.work.string()});
  s.git(t.work, {"branch", "--track", "feature", "origin/feature"});
  // Git sets up tracking by default only when a branch starts from a remote-tracking one; this one
  // starts from the local HEAD and so gets no upstream.
  s.git(t.work, {"branch", "lonely"});
  write_file(seed / "b.txt", "b\n");
  s.git(seed, {"add", "b.txt"});
  s.git(seed, {"commit", "-qm", "upstream"});
  // The seed has no remote of its own, so the path is given. Only main is pushed, which keeps
  // origin/feature where the local feature is.
  s.git(seed, {"push", "-q", t.origin.string(), "main"});
  s.git(t.work, {"fetch", "-q"});
  write_file(t.work / "c.txt", "c\n");
  s.git(t.work, {"add", "c.txt"});
  s.git(t.work, {"commit", "-qm", "local"});
  t.id = s.open(t.work);
  return t;
}

TEST_F(BranchCommands, DetailsAgreeWithForEachRef) {
  Session& s = *session;
  Tracked t = make_tracked(s, "details");
  Reply r = s.call("rpc_repo_list_branch_details", Json{{"repoId", t.id}});
  ASSERT_TRUE(r.ok()) << *r.error;
  // Indexing by full ref makes the comparison independent of the order of the reply. A ref missing
  // from the reply reads as null further down and fails its check.
  std::map<std::string, Json> by_ref;
  for (const Json& d : r.result) by_ref[d["full_ref"]] = d;
  // A line for main reads "refs/heads/main refs/remotes/origin/main [ahead 1, behind 1]"; a branch
  // in step has no bracket, and one without upstream has only the separating spaces.
  auto refs = lines(s.git(
      t.work, {"for-each-ref", "--format=%(refname) %(upstream) %(upstream:track)", "refs/heads", "refs/remotes"}));
  for (const std::string& line : refs) {
    std::istringstream in(line);
    std::string ref, upstream;
    in >> ref;
    // A clone has refs/remotes/origin/HEAD, a symbolic ref to another branch; the test asks
    // nothing about it.
    if (ref.ends_with("/HEAD")) continue;
    SCOPED_TRACE(line);
    ASSERT_TRUE(by_ref.count(ref));
    const Json& d = by_ref[ref];
    bool remote = ref.starts_with("refs/remotes/");
    EXPECT_EQ(d["is_remote"], remote);
    if (remote) continue;
    std::string rest;
    std::getline(in, rest);
    // Extraction of ref stops before the separating space, so that space is removed first. What
    // remains starts with "refs/" only if there is an upstream; for lonely it is a single space,
    // and upstream stays empty.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (rest.starts_with("refs/")) upstream = rest.substr(0, rest.find(' '));
    EXPECT_EQ(d["upstream_ref"].is_null() ? std::string() : d["upstream_ref"].get<std::string>(), upstream);
    unsigned ahead = 0, behind = 0;
    // For "[ahead 1, behind 1]" the text after "ahead " is "1, behind 1]", and stoul stops at the
    // comma. A side that git leaves out stays 0. Ref names cannot contain spaces, so a branch name
    // cannot match by accident.
    if (auto a = rest.find("ahead "); a != std::string::npos) ahead = std::stoul(rest.substr(a + 6));
    if (auto b = rest.find("behind "); b != std::string::npos) behind = std::stoul(rest.substr(b + 7));
    EXPECT_EQ(d["ahead"], ahead);
    EXPECT_EQ(d["behind"], behind);
    EXPECT_EQ(d["is_active"], ref == "refs/heads/main");
  }
  EXPECT_EQ(by_ref["refs/heads/main"]["relation"], "tracked-diverged");
  EXPECT_EQ(by_ref["refs/heads/feature"]["relation"], "tracked-synced");
  EXPECT_EQ(by_ref["refs/heads/lonely"]["short_name"], "lonely");

  // The plain list names the same branches; scope 1 keeps the local ones only.
  Reply names = s.call("rpc_repo_list_branches", Json{{"repoId", t.id}, {"scope", nullptr}});
  ASSERT_TRUE(names.ok()) << *names.error;
  // Main, feature and lonely with origin/main and origin/feature make five; the bound is a minimum
  // because the symbolic origin/HEAD may be listed as well.
  EXPECT_GE(names.result.size(), 5u);
  Reply local = s.call("rpc_repo_list_branch_details", Json{{"repoId", t.id}, {"scope", 1}});
  ASSERT_TRUE(local.ok());
  std::set<std::string> local_refs;
  for (const Json& d : local.result) local_refs.insert(d["full_ref"]);
  auto heads = lines(s.git(t.work, {"for-each-ref", "--format=%(refname)", "refs/heads"}));
  // Sets are compared, so the order of the reply does not matter here, but a missing or an extra
  // branch does.
  EXPECT_EQ(local_refs, std::set<std::string>(heads.begin(), heads.end()));
}

TEST_F(BranchCommands, ChangesAgreeWithGitBranch) {
  Session& s = *session;
  Tracked t = make_tracked(s, "changes");
  auto upstream_of = [&](const std::string& b) {
    return s.git(t.work, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", b + "@{u}"}, "", true);
  };
  // The steps share one repository and build on each other: topic is created, renamed, given an
  // upstream and then loses it. Each check runs right after its call, before a later step changes
  // the branch again.
  struct Step {
    const char* cmd;
    Json args;
    std::function<void()> check;
  };
  // Names and start points are trimmed, including the no-break space U+00A0 after topic. A blank
  // startPoint means HEAD, a null force counts as not given, and unset wins over whatever stands
  // in upstream.
  const Step steps[] = {
      {"rpc_repo_create_branch", Json{{"name", "  topic\u00a0"}, {"startPoint", " origin/feature "}},
       [&] {
         EXPECT_EQ(s.git(t.work, {"rev-parse", "topic"}), s.git(t.work, {"rev-parse", "origin/feature"}));
       }},
      {"rpc_repo_create_branch", Json{{"name", "here"}, {"startPoint", "  "}},
       [&] {
         EXPECT_EQ(s.git(t.work, {"rev-parse", "here"}), s.git(t.work, {"rev-parse", "HEAD"}));
       }},
      {"rpc_repo_rename_branch", Json{{"name", " topic "}, {"newName", " renamed "}},
       [&] {
         EXPECT_THAT(s.git(t.work, {"branch", "--list", "topic"}), ::testing::IsEmpty());
         EXPECT_EQ(s.git(t.work, {"rev-parse", "renamed"}), s.git(t.work, {"rev-parse", "origin/feature"}));
       }},
      {"rpc_repo_rename_branch", Json{{"name", "refs/heads/renamed"}, {"newName", "renamed"}},
       [&] {
         // Once the refs/heads/ prefix is dropped, the old and the new name are equal; the call
         // must succeed and leave the branch in place.
         EXPECT_THAT(s.git(t.work, {"branch", "--list", "renamed"}), ::testing::Not(::testing::IsEmpty()));
       }},
      {"rpc_repo_set_branch_upstream", Json{{"name", "renamed"}, {"upstream", " origin/main "}},
       [&] { EXPECT_EQ(upstream_of("renamed"), "origin/main\n"); }},
      {"rpc_repo_set_branch_upstream", Json{{"name", "lonely"}, {"upstream", "refs/remotes/origin/feature"}},
       [&] { EXPECT_EQ(upstream_of("lonely"), "origin/feature\n"); }},
      {"rpc_repo_set_branch_upstream", Json{{"name", "renamed"}, {"upstream", "  whatever  "}, {"unset", true}},
       [&] {
         // With -vv git prints the upstream in brackets, as in "[origin/main", so the absence of
         // that text shows the tracking is gone.
         EXPECT_THAT(s.git(t.work, {"branch", "-vv", "--list", "renamed"}),
                     ::testing::Not(::testing::HasSubstr("[origin/")));
       }},
      {"rpc_repo_delete_branch", Json{{"name", " here "}, {"force", nullptr}},
       [&] {
         // The branch was created at HEAD and so is already merged, which is why the deletion
         // needs no force.
         EXPECT_THAT(s.git(t.work, {"branch", "--list", "here"}), ::testing::IsEmpty());
       }},
  };
  for (const auto& step : steps) {
    // The table is const, and t.id is the same for all rows, so it is added to a copy.
    Json args = step.args;
    args["repoId"] = t.id;
    Reply r = s.call(step.cmd, args);
    ASSERT_TRUE(r.ok()) << step.cmd << " " << args.dump() << ": " << *r.error;
    EXPECT_TRUE(r.result.is_null());
    step.check();
  }

  // An unmerged branch needs force; the checked-out one is refused either way.
  s.git(t.work, {"checkout", "-q", "-b", "unmerged"});
  // This commit is reachable from no other branch, and main is checked out again afterwards, so
  // the deletion below can be refused only for being unmerged, not for being the current branch.
  write_file(t.work / "u.txt", "u\n");
  s.git(t.work, {"add", "u.txt"});
  s.git(t.work, {"commit", "-qm", "u"});
  s.git(t.work, {"checkout", "-q", "main"});
  Reply soft = s.call("rpc_repo_delete_branch", Json{{"repoId", t.id}, {"name", "unmerged"}});
  ASSERT_FALSE(soft.ok());
  EXPECT_THAT(soft.described(), StartsWith("status: "));
  // A refusal must also leave the branch there, or the forced deletion that follows would prove
  // nothing.
  EXPECT_THAT(s.git(t.work, {"branch", "--list", "unmerged"}), ::testing::Not(::testing::IsEmpty()));
  Reply forced = s.call("rpc_repo_delete_branch", Json{{"repoId", t.id}, {"name", "unmerged"}, {"force", true}});
  ASSERT_TRUE(forced.ok()) << *forced.error;
  EXPECT_THAT(s.git(t.work, {"branch", "--list", "unmerged"}), ::testing::IsEmpty());
  for (bool force : {false, true}) {
    Reply current = s.call("rpc_repo_delete_branch", Json{{"repoId", t.id}, {"name", "main"}, {"force", force}});
    ASSERT_FALSE(current.ok());
    EXPECT_THAT(*current.error, ::testing::HasSubstr("Cannot delete the currently checked out branch."));
  }
}

TEST_F(BranchCommands, RefusalsSendNothingOrAnswerTheServiceText) {
  Session& s = *session;
  Tracked t = make_tracked(s, "refusals");
  // The listing holds the object id, type and name of each ref, so comparing it after the loop
  // shows that no refused call created, moved, renamed or deleted one.
  std::string refs_before = s.git(t.work, {"for-each-ref"});
  struct Case {
    const char* cmd;
    Json args;
    const char* error;  // exact unless it ends in ": " or "\"" (then a prefix)
  };
  // In the first row both id and name are blank and the text about the repository wins, so the id
  // is checked first. An id that is not blank is used untrimmed: " " plus a valid id reaches the
  // service and fails there. The scope must be an integer, so 1.5 and "1" are both refused. The
  // NUL name needs its explicit length of 9, or it would shrink to "main".
  const Case cases[] = {
      {"rpc_repo_create_branch", Json{{"repoId", "  "}, {"name", " "}},
       "A repository must be open before creating branches."},
      {"rpc_repo_create_branch", Json{{"repoId", t.id}, {"name", "\t"}}, "Branch name is required"},
      {"rpc_repo_rename_branch", Json{{"repoId", ""}, {"name", "a"}, {"newName", "b"}},
       "A repository must be open before renaming branches."},
      {"rpc_repo_rename_branch", Json{{"repoId", t.id}, {"name", "main"}, {"newName", ""}},
       "Both the current and new branch names are required."},
      {"rpc_repo_delete_branch", Json{{"repoId", " "}, {"name", "x"}},
       "A repository must be open before deleting branches."},
      {"rpc_repo_delete_branch", Json{{"repoId", t.id}, {"name", "  "}}, "Branch name is required"},
      {"rpc_repo_set_branch_upstream", Json{{"repoId", "\n"}, {"name", "x"}},
       "A repository must be open before changing branch tracking."},
      {"rpc_repo_set_branch_upstream", Json{{"repoId", t.id}, {"name", ""}}, "Branch name is required"},
      {"rpc_repo_delete_branch", Json{{"repoId", t.id}, {"name", "lonely"}, {"force", "yes"}},
       "invalid args `force` for command `rpc_repo_delete_branch`: "},
      {"rpc_repo_list_branches", Json{{"repoId", t.id}, {"scope", 1.5}},
       "invalid args `scope` for command `rpc_repo_list_branches`: "},
      {"rpc_repo_list_branches", Json{{"repoId", t.id}, {"scope", "1"}},
       "invalid args `scope` for command `rpc_repo_list_branches`: "},
      {"rpc_repo_set_branch_upstream", Json{{"repoId", t.id}, {"name", "lonely"}}, "status: "},
      {"rpc_repo_set_branch_upstream", Json{{"repoId", " " + t.id}, {"name", "lonely"}, {"unset", true}}, "status: "},
      {"rpc_repo_delete_branch", Json{{"repoId", t.id}, {"name", "refs/heads/"}}, "status: "},
      // Names git would read as options are refused.
      {"rpc_repo_create_branch", Json{{"repoId", t.id}, {"name", "--upload-pack=x"}},
       "'--upload-pack=x' is not a valid branch name"},
      // Names git refuses are refused before any call, shown escaped.
      {"rpc_repo_create_branch", Json{{"repoId", t.id}, {"name", std::string("main\0evil", 9)}},
       "'main\\0evil' is not a valid branch name"},
      {"rpc_repo_create_branch", Json{{"repoId", t.id}, {"name", "HEAD"}}, "'HEAD' is not a valid branch name"},
      {"rpc_repo_rename_branch", Json{{"repoId", t.id}, {"name", "lonely"}, {"newName", "/x"}}, "status: "},
      {"rpc_repo_create_branch", Json{{"repoId", t.id}, {"name", "ok"}, {"startPoint", "--orphan"}}, "status: "},
      {"rpc_repo_set_branch_upstream", Json{{"repoId", t.id}, {"name", "lonely"}, {"upstream", "--upload-pack=x"}},
       "status: "},
      {"rpc_repo_rename_branch", Json{{"repoId", t.id}, {"name", "lonely"}, {"newName", "-f"}}, "status: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
    // The copy into a std::string is what gives ends_with and a comparison by content instead of
    // by pointer.
    std::string expected = c.error;
    if (expected.ends_with(": ")) {
      EXPECT_THAT(failure_as(r, expected), StartsWith(expected)) << c.args.dump();
    } else {
      EXPECT_EQ(failure_as(r, expected), expected) << c.args.dump();
    }
  }
  EXPECT_EQ(s.git(t.work, {"for-each-ref"}), refs_before);
  for (const char* cmd : {"rpc_repo_list_branches", "rpc_repo_list_branch_details"}) {
    // Listing differs from the changing commands: a blank id is answered with an empty array, not
    // with an error.
    Reply blank = s.call(cmd, Json{{"repoId", " \t"}});
    ASSERT_TRUE(blank.ok());
    EXPECT_EQ(blank.result, Json::array());
  }
}

TEST_F(BranchCommands, TagKindsAgreeWithCatFileAndDeleteRemovesOne) {
  Session& s = *session;
  fs::path repo = s.make_repo("tags", {{"a.txt", "a\n"}});
  // A lightweight tag is only a ref to the commit, while -a makes a tag object of its own;
  // cat-file -t prints "commit" for the first and "tag" for the second.
  s.git(repo, {"tag", "light"});
  s.git(repo, {"tag", "-a", "-m", "note", "heavy"});
  s.git(repo, {"tag", " spaced"}, "", true);  // git refuses it: nothing to list
  std::string id = s.open(repo);
  Reply r = s.call("rpc_repo_list_tags", Json{{"repoId", id}});
  ASSERT_TRUE(r.ok()) << *r.error;
  ASSERT_EQ(r.result.size(), 2u);
  for (const Json& tag : r.result) {
    std::string name = tag["name"];
    SCOPED_TRACE(name);
    EXPECT_EQ(tag["full_ref"], "refs/tags/" + name);
    std::string type = s.git(repo, {"cat-file", "-t", "refs/tags/" + name});
    EXPECT_EQ(tag["kind"], type == "tag\n" ? "annotated" : "lightweight");
    // This holds for both kinds, so for the annotated tag it speaks of the commit behind the tag
    // object and not of the object that the ref names.
    EXPECT_EQ(tag["target_is_commit"], true);
    if (name == "heavy") { EXPECT_THAT(tag["annotation"].get<std::string>(), ::testing::HasSubstr("note")); }
  }
  Reply gone = s.call("rpc_repo_delete_tag", Json{{"repoId", id}, {"name", "light"}});
  ASSERT_TRUE(gone.ok()) << *gone.error;
  EXPECT_TRUE(gone.result.is_null());
  EXPECT_EQ(s.git(repo, {"tag", "-l"}), "heavy\n");
  // Deleting the same tag again is an error rather than a silent success, and it must not touch
  // the tag that is left.
  Reply missing = s.call("rpc_repo_delete_tag", Json{{"repoId", id}, {"name", "light"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.described(), StartsWith("status: "));
  EXPECT_EQ(s.git(repo, {"tag", "-l"}), "heavy\n");
}

TEST_F(BranchCommands, CheckoutStashesAroundTheSwitchAndDetachesOnTags) {
  Session& s = *session;
  fs::path repo = s.make_repo("checkout", {{"a.txt", "a\n"}, {"b.txt", "b\n"}});
  s.git(repo, {"tag", "-a", "-m", "v1", "v1"});
  s.git(repo, {"checkout", "-q", "-b", "other"});
  // Only b.txt differs between main and other, while a.txt is the same on both. So a change to
  // a.txt can cross the switch, and a change to b.txt collides with it.
  write_file(repo / "b.txt", "b other\n");
  s.git(repo, {"commit", "-qam", "b other"});
  s.git(repo, {"checkout", "-q", "main"});
  std::string id = s.open(repo);

  // "force" has no default.
  Reply no_force = s.call("rpc_repo_checkout", Json{{"repoId", id}, {"target", "other"}});
  ASSERT_FALSE(no_force.ok());
  EXPECT_THAT(*no_force.error, StartsWith("invalid args `force` for command `rpc_repo_checkout`: "));

  // A change that does not touch the switch is carried across by the auto-stash.
  write_file(repo / "a.txt", "a dirty\n");
  write_file(repo / "new.txt", "untracked\n");
  Reply r = s.call("rpc_repo_checkout",
                   Json{{"repoId", id}, {"target", "refs/heads/other"}, {"force", false}, {"autoStash", true}});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_TRUE(r.result.is_null());
  EXPECT_EQ(s.git(repo, {"symbolic-ref", "HEAD"}), "refs/heads/other\n");
  // The exact status shows that the change came back unstaged and that the untracked file is still
  // untracked. The empty stash list below shows that the entry was popped and not merely applied.
  EXPECT_EQ(s.git(repo, {"status", "--porcelain"}), " M a.txt\n?? new.txt\n");
  EXPECT_THAT(s.git(repo, {"stash", "list"}), ::testing::IsEmpty());

  // A change the pop cannot put back: the stash stays for the user.
  s.git(repo, {"stash", "-q", "-u"});
  // The earlier changes were just put away in a stash of the test's own, so b.txt is the only
  // change. It is based on "b other" and main has "b", so popping "b mine" there conflicts.
  write_file(repo / "b.txt", "b mine\n");
  // The reply is left unchecked; the test asks only that the switch took place and that the user's
  // change can still be found in the stash.
  s.call("rpc_repo_checkout", Json{{"repoId", id}, {"target", "main"}, {"force", true}, {"autoStash", true}});
  EXPECT_EQ(s.git(repo, {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
  // The stash made by hand is in the list too, so the entry is recognised by its message and not
  // by a count.
  EXPECT_THAT(s.git(repo, {"stash", "list"}), ::testing::HasSubstr("Auto-stash before checkout"));
  // The failed pop can leave conflict entries in the index, and git refuses to switch branches
  // while they exist; the reset removes them before the tag is checked out.
  s.git(repo, {"reset", "-q", "--hard"});
  s.git(repo, {"stash", "clear"});

  Reply tag = s.call("rpc_repo_checkout", Json{{"repoId", id}, {"target", "refs/tags/v1"}, {"force", false}});
  ASSERT_TRUE(tag.ok()) << *tag.error;
  // On a detached HEAD, symbolic-ref -q prints nothing and exits with a failure, so the helper is
  // told to accept one.
  EXPECT_EQ(s.git(repo, {"symbolic-ref", "-q", "HEAD"}, "", true), "");  // detached
  // The tag is annotated, so plain v1 would resolve to the tag object; ^{commit} follows it to the
  // commit that HEAD must hold.
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD"}), s.git(repo, {"rev-parse", "v1^{commit}"}));

  for (const char* target : {"--orphan=x", "-b", ""}) {
    Reply bad = s.call("rpc_repo_checkout", Json{{"repoId", id}, {"target", target}, {"force", false}});
    ASSERT_FALSE(bad.ok()) << target;
    EXPECT_THAT(bad.described(), StartsWith("status: "));
  }
  // HEAD is still at the tagged commit, so none of the refused targets moved it.
  EXPECT_EQ(s.git(repo, {"rev-parse", "HEAD"}), s.git(repo, {"rev-parse", "v1^{commit}"}));
}

TEST_F(BranchCommands, CreatedTagsHaveTheKindGitReports) {
  Session& s = *session;
  fs::path repo = s.make_repo("newtags", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  struct Case {
    Json args;
    const char* object_type;  // of refs/tags/<name>, empty when refused
  };
  // The rows run in order on one repository: the second "light" is refused only because the first
  // one created it. Asking for a signature with a blank message is refused, and so are a name and
  // a target that look like options.
  const Case cases[] = {
      {Json{{"name", "light"}}, "commit"},
      {Json{{"name", "note"}, {"message", "a note"}, {"target", "HEAD"}}, "tag"},
      {Json{{"name", "nosig"}, {"signed", true}, {"message", "  "}}, ""},
      {Json{{"name", "light"}}, ""},  // exists
      {Json{{"name", "--force"}}, ""},
      {Json{{"name", "x"}, {"target", "--contains"}}, ""},
  };
  for (const auto& c : cases) {
    Json args = c.args;
    args["repoId"] = id;
    Reply r = s.call("rpc_repo_create_tag", args);
    std::string name = c.args["name"];
    // The first character decides: an empty string starts with its terminator, which is false and
    // selects the branch for refusals.
    if (*c.object_type) {
      ASSERT_TRUE(r.ok()) << *r.error;
      EXPECT_EQ(s.git(repo, {"cat-file", "-t", "refs/tags/" + name}), std::string(c.object_type) + "\n");
    } else {
      ASSERT_FALSE(r.ok()) << args.dump();
      EXPECT_THAT(r.described(), StartsWith("status: "));
    }
  }
  // The exact list shows that the refused rows left no tag behind, not even a partly made one.
  EXPECT_EQ(s.git(repo, {"tag", "-l"}), "light\nnote\n");
  EXPECT_EQ(s.git(repo, {"rev-parse", "note^{commit}"}), s.git(repo, {"rev-parse", "HEAD"}));
}

TEST_F(BranchCommands, SignedTagsVerifyWithGitAndAFailedSignatureCreatesNothing) {
  Session& s = *session;
  fs::path repo = s.make_repo("signed", {{"a.txt", "a\n"}});
  // A throw-away SSH key signs; git verifies against it as the one allowed signer.
  fs::path key = s.stack().dir / "signing_key";
  // All signing settings go into the configuration of this repository, so the user's global ones
  // are not changed, and both the service and the git calls below read the same values.
  s.git(repo, {"config", "gpg.format", "ssh"});
  ostrel::ProcessRun keygen;
  keygen.argv = {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "t@example.com", "-f", key.string()};
  ASSERT_EQ(ostrel::run_process(keygen).exit_code, 0);
  std::ifstream pub(key.string() + ".pub");
  // The braces stand for a default-constructed iterator, which marks the end of the stream, so the
  // whole public key file is read.
  std::string public_key((std::istreambuf_iterator<char>(pub)), {});
  fs::path allowed = s.stack().dir / "allowed_signers";
  // Git takes one signer per line, a principal followed by the public key; without this file it
  // has nothing to verify an SSH signature against.
  write_file(allowed, "t@example.com " + public_key);
  s.git(repo, {"config", "gpg.ssh.allowedSignersFile", allowed.string()});
  s.git(repo, {"config", "user.signingkey", key.string()});
  std::string id = s.open(repo);

  Reply made =
      s.call("rpc_repo_create_tag", Json{{"repoId", id}, {"name", "v1"}, {"signed", true}, {"message", " first "}});
  ASSERT_TRUE(made.ok()) << *made.error;
  EXPECT_EQ(s.git(repo, {"cat-file", "-t", "refs/tags/v1"}), "tag\n");
  EXPECT_THAT(s.git(repo, {"cat-file", "-p", "refs/tags/v1"}), ::testing::HasSubstr("-----BEGIN SSH SIGNATURE-----"));
  s.git(repo, {"tag", "-v", "v1"});  // fails the test unless the signature is good

  // A signing program that fails. (git 2.39's SSH signing with a missing key exits 0 with an
  // unsigned tag, so the failure is made where git does report it.)
  s.git(repo, {"config", "--unset", "gpg.format"});
  // With gpg.format gone, git falls back to OpenPGP and runs gpg.program for it. The command false
  // always exits with a failure, so signing fails wherever the test runs.
  s.git(repo, {"config", "gpg.program", "false"});
  Reply failed =
      s.call("rpc_repo_create_tag", Json{{"repoId", id}, {"name", "v2"}, {"signed", true}, {"message", "second"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(*failed.error, ::testing::HasSubstr("GIT.TAG.CREATE_FAILED"));
  // Only the earlier tag may exist: a failed signature must not leave an unsigned v2.
  EXPECT_EQ(s.git(repo, {"tag", "-l"}), "v1\n");
}

TEST(BranchRecords, MappersFillTheirDefaults) {
  namespace v1 = ::gitclient::v1;
  using commands::refs::map_branch_details;
  // A record without a name cannot be shown as a branch, so the mapper returns no value instead of
  // filling in a default.
  v1::BranchInfo nameless;
  EXPECT_FALSE(map_branch_details(nameless));
  struct Case {
    const char* ref;
    bool remote_flag;
    const char* short_name;
    bool is_remote;
  };
  // Either sign makes a branch remote: in the second row the refs/remotes/ prefix does it although
  // the flag is false, in the last row the flag does it under refs/heads/. The short name loses
  // just the known prefix, so feature/x keeps its slash and HEAD stays whole.
  const Case cases[] = {{"refs/heads/feature/x", false, "feature/x", false},
                        {"refs/remotes/origin/main", false, "origin/main", true},
                        {"HEAD", false, "HEAD", false},
                        {"refs/heads/", false, "", false},
                        {"refs/heads/x", true, "x", true}};
  for (const auto& c : cases) {
    v1::BranchInfo info;
    info.mutable_name()->set_value(c.ref);
    info.set_is_remote(c.remote_flag);
    // The cast gives the mapper a relation number that it has no name for; the result must be
    // "unspecified" rather than a failure.
    info.set_relation(static_cast<v1::BranchRelationKind>(9));
    auto p = map_branch_details(info);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->short_name, c.short_name) << c.ref;
    EXPECT_EQ(p->is_remote, c.is_remote) << c.ref;
    EXPECT_EQ(p->relation, "unspecified");
    EXPECT_FALSE(p->upstream_ref);
  }
  v1::BranchInfo with_empty_upstream;
  with_empty_upstream.mutable_name()->set_value("refs/heads/a");
  // Calling mutable_upstream marks the field as present though it holds nothing, so the result is
  // an empty string; in the loop above the field is never touched and upstream_ref has no value.
  with_empty_upstream.mutable_upstream();
  EXPECT_EQ(map_branch_details(with_empty_upstream)->upstream_ref, std::optional<std::string>(""));

  // Only the name is known here, so the unknown details are null, with the kind falling back to
  // lightweight.
  Json bare = commands::to_json(commands::refs::map_tag_name("stable"));
  EXPECT_EQ(bare, (Json{{"name", "stable"},
                        {"full_ref", "refs/tags/stable"},
                        {"target", nullptr},
                        {"kind", "lightweight"},
                        {"annotation", nullptr},
                        {"target_object_type", nullptr},
                        {"target_is_commit", nullptr}}));
  v1::TagInfo info;
  info.set_name("v1");
  info.set_kind(static_cast<v1::TagKind>(1));
  Json mapped = commands::to_json(commands::refs::map_tag_info(info));
  EXPECT_EQ(mapped["full_ref"], "refs/tags/v1");
  EXPECT_EQ(mapped["kind"], "lightweight");
  EXPECT_TRUE(mapped["target"].is_null());
  // A full record without a target answers false here, whereas the name-only mapping above answers
  // null for the same key.
  EXPECT_EQ(mapped["target_is_commit"], false);
}

// 58,000 remote branches and 2,000 tags in one packed file, as a clone of a busy forge leaves
// them: every list command answers what git lists through every hop, each message under the
// channels' limit; the page command finds a branch by a part of its name and goes on from a cursor.
TEST_F(BranchCommands, ListsOfSixtyThousandReferencesArriveWhole) {
  Session& s = *session;
  fs::path repo = s.make_repo("many-refs", {{"a.txt", "a\n"}});
  // Splitting into lines drops the newline, which would otherwise break each packed line; at()
  // throws if git printed nothing.
  const std::string head = lines(s.git(repo, {"rev-parse", "HEAD"})).at(0);
  std::vector<std::string> names{"refs/heads/main"};
  for (int i = 0; i < 58000; ++i) names.push_back("refs/remotes/origin/pr/" + std::to_string(i));
  for (int i = 0; i < 2000; ++i) names.push_back("refs/tags/v" + std::to_string(i));
  // The header below declares the file sorted, and git relies on that to search it by halves. The
  // order is by bytes, so pr/10 comes before pr/2; entries left in numeric order could be missed.
  std::sort(names.begin(), names.end());
  std::string packed = "# pack-refs with: peeled fully-peeled sorted \n";
  // The refs all name a commit directly, so no line needs a peeled entry after it, even under the
  // fully-peeled header.
  for (const auto& n : names) packed += head + " " + n + "\n";
  // A loose ref takes precedence over a packed one, so the loose file for main is removed and the
  // packed file becomes the only source. HEAD still names refs/heads/main and resolves through it.
  fs::remove_all(repo / ".git/refs/heads");
  fs::create_directories(repo / ".git/refs/heads");
  write_file(repo / ".git/packed-refs", packed);
  std::string id = s.open(repo);

  auto branches = lines(s.git(repo, {"for-each-ref", "--format=%(refname)", "refs/heads", "refs/remotes"}));
  Reply details = s.call("rpc_repo_list_branch_details", Json{{"repoId", id}});
  ASSERT_TRUE(details.ok()) << *details.error;
  std::vector<std::string> got;
  for (const Json& d : details.result) got.push_back(d["full_ref"]);
  // Vectors are compared, so the 58,001 names must come in git's own order as well as be complete.
  EXPECT_EQ(got, branches);
  Reply plain = s.call("rpc_repo_list_branches", Json{{"repoId", id}});
  ASSERT_TRUE(plain.ok()) << *plain.error;
  EXPECT_EQ(plain.result.get<std::vector<std::string>>(), branches);
  Reply tags = s.call("rpc_repo_list_tags", Json{{"repoId", id}});
  ASSERT_TRUE(tags.ok()) << *tags.error;
  EXPECT_EQ(tags.result.size(), 2000u);

  // "PR/4321" holds in pr/4321 and pr/43210 … pr/43219, in that order, over pages of four.
  std::vector<std::string> found;
  Json cursor = nullptr;
  // Eleven matches at four a page arrive as 4, 4 and 3. Total counts all matches and so is 11 on
  // each page. The first request carries no cursor, each later one returns the cursor of the page
  // before, and the bound of 100 ends the loop if the cursor never becomes null.
  do {
    Json args{{"repoId", id}, {"query", "PR/4321"}, {"limit", 4}};
    if (!cursor.is_null()) args["cursor"] = cursor;
    Reply page = s.call("rpc_repo_list_branch_page", args);
    ASSERT_TRUE(page.ok()) << *page.error;
    EXPECT_EQ(page.result["total"], 11);
    EXPECT_LE(page.result["branches"].size(), 4u);
    for (const Json& d : page.result["branches"]) found.push_back(d["short_name"]);
    cursor = page.result["next_cursor"];
  } while (!cursor.is_null() && found.size() < 100);
  // The capitals in the query show that case is ignored. The slash before the digits keeps out
  // names such as pr/14321, and all eleven numbers are below 58,000, so each of them exists.
  std::vector<std::string> want{"origin/pr/4321"};
  for (int i = 0; i < 10; ++i) want.push_back("origin/pr/4321" + std::to_string(i));
  EXPECT_EQ(found, want);
}

}  // namespace
}  // namespace ostrel::desktop::test
