// Policy commands through the harness: the git service stores the policy and writes its hooks,
// git's own configuration and the hooks folder are the oracle; enforcement is read on normal,
// bare, linked-worktree and hooks-path repositories.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Fills all six fields, with require_signed_tags and allow_unsigned_merges fixed at false, so a
// caller gets a complete record and can erase or null one field to make a malformed one.
Json policy_json(bool signed_commits, bool dco, std::vector<std::string> signers, std::vector<std::string> branches) {
  Json p = Json::object();
  p["require_signed_commits"] = signed_commits;
  p["require_signed_tags"] = false;
  p["enforce_dco"] = dco;
  p["allow_unsigned_merges"] = false;
  p["allowed_signers"] = signers;
  p["protected_branches"] = branches;
  return p;
}

class PolicyCommands : public SessionSuite {};

TEST_F(PolicyCommands, BlankIdsAndMalformedRecordsAnswerTheirTexts) {
  Session& s = *session;
  // A blank id is not an error when reading: it answers a default policy in which
  // allow_unsigned_merges is true, unlike the default a real repository gets in the next test.
  // Comparing the dump also pins the order of the keys.
  Reply def = s.call("rpc_policy_get", Json{{"repoId", " "}});
  ASSERT_TRUE(def.ok()) << *def.error;
  EXPECT_EQ(def.result.dump(),
            R"({"policy":{"require_signed_commits":false,"require_signed_tags":false,"enforce_dco":false,)"
            R"("allow_unsigned_merges":true,"allowed_signers":[],"protected_branches":[]}})");
  // An id that no repository has answers two false flags, not an error.
  Reply enf = s.call("rpc_policy_get_enforcement", Json{{"repoId", "no-such-repo"}});
  ASSERT_TRUE(enf.ok());
  EXPECT_EQ(enf.result.dump(), R"({"commit_hook_installed":false,"pre_push_hook_installed":false})");

  // An absent field and a null field are separate failures with separate texts, so one record
  // loses a key and the other keeps its key with a null value.
  Json no_branches = policy_json(false, false, {}, {});
  no_branches.erase("protected_branches");
  Json null_dco = policy_json(false, false, {}, {});
  null_dco["enforce_dco"] = nullptr;
  struct Case {
    const char* cmd;
    Json args;
    std::string error;
  };
  // The first two rows fix the order of the checks: with a blank id and a good policy the id is
  // refused, but with a blank id and no policy the missing argument is reported first. Arguments
  // are therefore decoded before the id is looked at.
  const Case cases[] = {
      {"rpc_policy_set", Json{{"repoId", ""}, {"policy", policy_json(false, false, {}, {})}},
       "A repository must be open before editing policies."},
      {"rpc_policy_set", Json{{"repoId", ""}},
       "invalid args `policy` for command `rpc_policy_set`: command rpc_policy_set missing required key policy"},
      {"rpc_policy_set", Json{{"repoId", "r"}, {"policy", no_branches}},
       "invalid args `policy` for command `rpc_policy_set`: missing field `protected_branches`"},
      {"rpc_policy_set", Json{{"repoId", "r"}, {"policy", null_dco}},
       "invalid args `policy` for command `rpc_policy_set`: invalid type: null, expected a boolean"},
      {"rpc_policy_validate_commit", Json{{"repoId", " "}, {"input", Json::object()}},
       "A repository must be open before validating policies."},
      {"rpc_policy_validate_commit", Json{{"repoId", "r"}, {"input", Json{{"is_signed", "true"}}}},
       "invalid args `input` for command `rpc_policy_validate_commit`: invalid type: string \"true\", expected a boolean"},
      {"rpc_policy_validate_commit", Json{{"repoId", "r"}},
       "invalid args `input` for command `rpc_policy_validate_commit`: command rpc_policy_validate_commit missing "
       "required key input"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(*r.error, c.error);
  }
}

TEST_F(PolicyCommands, SavedPolicyReachesGitConfigAndMarkedHooksAndValidatesCommits) {
  Session& s = *session;
  fs::path repo = s.make_repo("policed", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  Reply before = s.call("rpc_policy_get", Json{{"repoId", id}});
  ASSERT_TRUE(before.ok()) << *before.error;
  EXPECT_FALSE(before.result["policy"]["allow_unsigned_merges"].get<bool>()) << "the service's own default";

  // The repeated and the empty signer are there on purpose: the reply and the later read are
  // compared with this same value, so the list must come back without being sorted, deduplicated
  // or cleaned.
  Json policy = policy_json(true, true, {"alice", "alice", ""}, {"main"});
  Reply set = s.call("rpc_policy_set", Json{{"repoId", id}, {"policy", policy}});
  ASSERT_TRUE(set.ok()) << *set.error;
  EXPECT_EQ(set.result["policy"], policy);
  EXPECT_EQ(s.git(repo, {"config", "--get", "commit.gpgsign"}), "true\n");
  EXPECT_THAT(read_file(repo / ".git" / "hooks" / "commit-msg"), HasSubstr("# Ostrel policy enforcement hook"));
  EXPECT_THAT(read_file(repo / ".git" / "hooks" / "pre-push"), HasSubstr("# Ostrel policy enforcement hook"));
  Reply enf = s.call("rpc_policy_get_enforcement", Json{{"repoId", id}});
  ASSERT_TRUE(enf.ok());
  EXPECT_EQ(enf.result.dump(), R"({"commit_hook_installed":true,"pre_push_hook_installed":true})");
  EXPECT_EQ(s.call("rpc_policy_get", Json{{"repoId", id}}).result["policy"], policy);

  Reply all = s.call("rpc_policy_list_all", Json::object());
  ASSERT_TRUE(all.ok()) << *all.error;
  bool listed = false;
  // The list may hold records of other repositories, so the entry is found by id; listed stays
  // false both when the entry is absent and when its policy differs.
  for (const auto& item : all.result)
    if (item["repo_id"] == id) listed = item["policy"] == policy;
  EXPECT_TRUE(listed) << all.result.dump();

  struct Case {
    Json input;
    bool allow;
    std::vector<std::string> codes;
  };
  // The saved policy asks for signatures, a sign-off, alice as signer, and protects main. In the
  // second row the sign-off is found in the message despite its indent and capitals. The last row
  // gives the input as an array, read by position; its nulls leave no sign-off, so only the DCO
  // code is expected.
  const Case cases[] = {
      {Json{{"branch", "feature"}, {"is_signed", true}, {"signer", "alice"}, {"has_signoff", true}}, true, {}},
      {Json{{"branch", "feature"},
            {"is_signed", true},
            {"signer", "alice"},
            {"message", "subject\n\n   SIGNED-OFF-BY: A <a@example.com>"}},
       true,
       {}},
      {Json{{"branch", "feature"}, {"is_signed", true}, {"signer", "mallory"}, {"has_signoff", true}},
       false,
       {"POLICY.SIGNER_NOT_ALLOWED"}},
      {Json{{"branch", "main"}, {"is_signed", true}, {"signer", "alice"}, {"has_signoff", true}},
       false,
       {"POLICY.BRANCH_PROTECTED"}},
      {Json::array({"feature", nullptr, true, "alice", nullptr}), false, {"POLICY.DCO_REQUIRED"}},
  };
  for (const auto& c : cases) {
    Reply r = s.call("rpc_policy_validate_commit", Json{{"repoId", id}, {"input", c.input}});
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(r.result["allow"].get<bool>(), c.allow) << c.input.dump();
    std::vector<std::string> codes;
    for (const auto& v : r.result["violations"]) {
      codes.push_back(v["code"]);
      EXPECT_TRUE(v["hint"].is_string());
    }
    // Whole lists are compared, so a second violation beside the expected one fails the case too.
    EXPECT_EQ(codes, c.codes) << c.input.dump();
  }
  // An empty input counts as an unsigned commit. Only the first code is checked, because the same
  // input also lacks a signer and a sign-off and may break further rules.
  Reply unsigned_commit = s.call("rpc_policy_validate_commit", Json{{"repoId", id}, {"input", Json::object()}});
  ASSERT_TRUE(unsigned_commit.ok());
  ASSERT_FALSE(unsigned_commit.result["violations"].empty());
  EXPECT_EQ(unsigned_commit.result["violations"][0]["code"], "POLICY.SIGNED_COMMITS_REQUIRED");

  // Dropping the lists removes the hooks again.
  Reply relaxed = s.call("rpc_policy_set", Json{{"repoId", id}, {"policy", policy_json(false, false, {}, {})}});
  ASSERT_TRUE(relaxed.ok()) << *relaxed.error;
  EXPECT_EQ(s.call("rpc_policy_get_enforcement", Json{{"repoId", id}}).result.dump(),
            R"({"commit_hook_installed":false,"pre_push_hook_installed":false})");
}

TEST_F(PolicyCommands, EnforcementLooksWhereGitRunsTheHooks) {
  Session& s = *session;
  const std::string marked = "#!/bin/sh\n# Ostrel policy enforcement hook\nexit 0\n";
  auto register_path = [&](const std::string& id, const fs::path& path) {
    // Writing the path file by hand makes the id known without opening the repository, so the
    // hooks on disk are just those the test put there.
    write_file(s.stack().run / "repos" / (id + ".path"), path.string() + "\n");
  };
  auto enforcement = [&](const std::string& id) {
    Reply r = s.call("rpc_policy_get_enforcement", Json{{"repoId", id}});
    // EXPECT is needed here: ASSERT returns without a value, which does not compile in a lambda
    // that returns a pair.
    EXPECT_TRUE(r.ok());
    return std::make_pair(r.result["commit_hook_installed"].get<bool>(),
                          r.result["pre_push_hook_installed"].get<bool>());
  };

  fs::path bare = s.fresh_dir("bare.git");
  s.git(bare, {"init", "--bare", "-q"});
  // A bare repository has its hooks folder directly under its root, with no .git level. Only one
  // of the two hooks is written, so swapped flags would show.
  write_file(bare / "hooks" / "commit-msg", marked);
  register_path("enf-bare", bare);
  EXPECT_EQ(enforcement("enf-bare"), std::make_pair(true, false));

  fs::path main = s.make_repo("enf-main", {{"a.txt", "a\n"}});
  // A linked worktree has a .git file instead of a folder, and git runs the hooks of the main
  // repository for it. The marked pre-push there counts; the commit-msg exists but lacks the
  // marker line, so it does not.
  write_file(main / ".git" / "hooks" / "pre-push", marked);
  write_file(main / ".git" / "hooks" / "commit-msg", "#!/bin/sh\n# a user's own hook\n");
  fs::path linked = s.fresh_dir("enf-linked");
  fs::remove(linked);
  s.git(main, {"worktree", "add", "-q", linked.string()});
  register_path("enf-linked", linked);
  EXPECT_EQ(enforcement("enf-linked"), std::make_pair(false, true));

  fs::path custom = s.make_repo("enf-hookspath", {{"a.txt", "a\n"}});
  fs::path folder = s.fresh_dir("enf-custom-hooks");
  s.git(custom, {"config", "core.hooksPath", folder.string()});
  // With core.hooksPath set, git ignores .git/hooks, so the marked pre-push written there must not
  // count. The pre-push in the custom folder has the marker but also bytes that are not UTF-8, so
  // it does not count either, which leaves (true, false).
  write_file(folder / "commit-msg", marked);
  write_file(folder / "pre-push", "#!/bin/sh\n# Ostrel policy enforcement hook \xff\xfe\n");
  write_file(custom / ".git" / "hooks" / "pre-push", marked);
  register_path("enf-hookspath", custom);
  EXPECT_EQ(enforcement("enf-hookspath"), std::make_pair(true, false)) << "not UTF-8, and not where git looks";
  // The leading space makes this a different id with no path file, so it answers like an unknown
  // repository.
  EXPECT_EQ(enforcement(" enf-hookspath"), std::make_pair(false, false)) << "looked up untrimmed";
}

}  // namespace
}  // namespace ostrel::desktop::test
