// Commit policies: the stored file, the rules, the policy service with its repository
// synchronisation (signing keys, scripts, a user's own hook), the check before GitCommit, the
// policy-hook mode, and real `git commit` and `git push` obeying a policy saved through the
// running service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "modes/policy_hook.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/ports.h"
#include "policy/enforcement.h"
#include "policy/hook_files.h"
#include "policy/rules.h"
#include "policy/store.h"
#include "repo/registry.h"
#include "service/policy_service.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
using namespace ostrel::git_core::policy;
using namespace ostrel::git_core::testing;

namespace {

// Checks commit policies layer by layer: the JSON file, the rule evaluation, the service handlers
// called in process, the hook mode fed through string streams, and finally git against a service
// process. The repository id ties the layers together: registration yields it, the policy is
// stored under it in the run directory, and the hook mode finds that policy again from the
// repository path. The identity variables are unset here so that the user.email a test configures
// decides who the signer is.
const auto kPolicyEnv =
    GitEnvironment()
        .own_home()
        .unset({"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL"})
        .add();

// ---- the stored file ----

TEST(PolicyStore, FileFormatAndStrictReading) {
  StoredPolicy p;
  p.enforce_dco = true;
  p.protected_branches = {"main", "release/*"};
  // The text is compared in full, which fixes the key order, the two-space indent, the inline form
  // of an empty list and the absence of a final newline.
  EXPECT_EQ(serialize_policy(p),
            "{\n  \"require_signed_commits\": false,\n  \"require_signed_tags\": false,\n  \"enforce_dco\": true,\n"
            "  \"allowed_signers\": [],\n  \"protected_branches\": [\n    \"main\",\n    \"release/*\"\n  ],\n"
            "  \"allow_unsigned_merges\": false\n}");
  EXPECT_EQ(parse_policy(serialize_policy(p)), p);
  // Holds five of the six keys, so each case below adds require_signed_commits in its own way or
  // leaves it out.
  const std::string base =
      R"("require_signed_tags":false,"enforce_dco":true,"allowed_signers":["a"],"protected_branches":[],"allow_unsigned_merges":false)";
  // An unknown extra key is tolerated.
  EXPECT_TRUE(parse_policy("{\"require_signed_commits\":true," + base + ",\"other\":1}"));
  // Refused in turn: a missing key, a number in place of a boolean, a repeated key, text after the
  // object, an unclosed object and a number in the signer list.
  for (
      const std::string& bad :
      {"{" + base + "}", "{\"require_signed_commits\":1," + base + "}",
       "{\"require_signed_commits\":true,\"require_signed_commits\":true," + base + "}",
       "{\"require_signed_commits\":true," + base + "} x", "{\"require_signed_commits\":true," + base + "",
       std::string(
           R"({"require_signed_commits":true,"require_signed_tags":false,"enforce_dco":true,"allowed_signers":[1],"protected_branches":[],"allow_unsigned_merges":false})")})
    EXPECT_FALSE(parse_policy(bad)) << bad;

  ServiceFixture f;
  ASSERT_TRUE(save_policy_to_disk(f.ctx, "a", p).ok());
  EXPECT_EQ(load_policy_from_disk(f.ctx, "a"), p);
  // A file that does not parse loads as the default policy and not as an error.
  write(f.run_dir.path / "policies" / "b.json", "{\"require_signed_commits\": 1}");
  EXPECT_EQ(load_policy_from_disk(f.ctx, "b"), StoredPolicy{});
  // None of these ids gives a plain file name inside the policies folder, so saving has to fail
  // before anything is written.
  for (const char* bad_id : {"..", ".", "", "a/b"}) {
    auto saved = save_policy_to_disk(f.ctx, bad_id, p);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "missing policy store");
  }
  // Listing goes by file name: the extension must be exactly .json, in lower case, with something
  // before it. The content plays no part, since the unparsable b.json is still listed.
  write(f.run_dir.path / "policies" / "c.JSON", "{}");
  write(f.run_dir.path / "policies" / ".json", "{}");
  write(f.run_dir.path / "policies" / "d.txt", "{}");
  std::vector<std::string> ids;
  for (const auto& item : list_stored_policies(f.ctx)) ids.push_back(item.repo_id);
  // Directory iteration has no defined order, so the ids are sorted before the comparison.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
}

// ---- the rules ----

TEST(PolicyRules, SignoffSignersBranchesAndOrder) {
  // The trailer counts at the start of a line, after optional spaces and in any letter case, even
  // with nothing after the colon. The same words in the middle of a line do not count.
  EXPECT_TRUE(message_has_signoff("subject\n\n  SIGNED-OFF-BY: A <a@x.org>"));
  EXPECT_TRUE(message_has_signoff("Signed-off-by:\r\nmore"));
  EXPECT_FALSE(message_has_signoff("see Signed-off-by: here"));

  struct BranchCase {
    const char* pattern;
    const char* branch;
    bool match;
  };
  for (const BranchCase& c :
       {BranchCase{"main", "main", true}, BranchCase{"main", "Main", false}, BranchCase{"release/*", "release", true},
        BranchCase{"release/*", "release/1", true}, BranchCase{"release/*", "releases", true},
        BranchCase{"release/*", "rel", false}, BranchCase{"*", "anything", true}, BranchCase{"rel*", "release", false}})
    EXPECT_EQ(branch_matches_pattern(c.pattern, c.branch), c.match) << c.pattern << " " << c.branch;

  StoredPolicy p;
  p.require_signed_commits = true;
  p.enforce_dco = true;
  p.allowed_signers = {"a@x.org"};
  // Both patterns match "main", yet the expected list holds a single BRANCH_PROTECTED entry.
  p.protected_branches = {"main", "*"};
  v1::CommitValidationRequest req;
  req.set_branch("main");
  // Captures p and req by reference, so each call evaluates the request as it stands after the
  // latest change.
  auto codes = [&] {
    std::vector<std::string> out;
    for (const auto& v : evaluate_policy(p, req)) out.push_back(v.code());
    return out;
  };
  // The violations come in a fixed order. The request names no signer yet, and an empty signer
  // fails a non-empty allowlist.
  EXPECT_EQ(codes(), (std::vector<std::string>{"POLICY.SIGNED_COMMITS_REQUIRED", "POLICY.DCO_REQUIRED",
                                               "POLICY.SIGNER_NOT_ALLOWED", "POLICY.BRANCH_PROTECTED"}));
  req.set_is_signed(true);
  req.set_has_signoff(true);
  req.set_signer("A@X.ORG");
  // An empty branch name is not protected even by "*", and the upper-case signer set above still
  // matches the allowlist. That leaves no violation.
  req.set_branch("");
  EXPECT_TRUE(codes().empty());
  // Letter case is ignored for signers but spaces are not trimmed, so one leading space is enough
  // to miss the allowlist.
  req.set_signer(" a@x.org");
  EXPECT_EQ(codes(), (std::vector<std::string>{"POLICY.SIGNER_NOT_ALLOWED"}));
}

// ---- the service and the repository ----

struct PolicyRepo : ::testing::Test, RepoFixture {
  // Takes the inherited ctx. Base classes are constructed before members, so the context object
  // exists by then.
  service::PolicyServiceImpl svc_policy{ctx};
  fs::path hooks_dir;
  PolicyRepo() {
    commit_file(repo, "a", "1", "first");
    id = repo::register_repo(ctx, repo);
    hooks_dir = repo / ".git" / "hooks";
  }
  // Calls the handler directly, without a server, and hands back the status so that a test can
  // check refusals as well as success.
  grpc::Status set_policy(const StoredPolicy& p) {
    v1::SetPolicyRequest req;
    req.mutable_repo_id()->set_value(id);
    *req.mutable_policy() = stored_policy_to_proto(p);
    v1::PolicyResponse resp;
    return svc_policy.SetPolicy(nullptr, &req, &resp);
  }
  // --show-origin puts the file that supplied the value before it, separated by a tab. This tells
  // the repository's own key from a global one when both are true.
  std::string gpgsign_origin() {
    return trimmed(run({"git", "config", "--show-origin", "--get", "commit.gpgsign"}, repo).out);
  }
};

TEST_F(PolicyRepo, RequestChecksAndValidation) {
  v1::GetPolicyRequest get;
  v1::PolicyResponse resp;
  EXPECT_EQ(svc_policy.GetPolicy(nullptr, &get, &resp).error_message(), "repo_id is required");
  // Reading is lenient where saving is strict: an id that cannot name a policy file yields the
  // default policy, while saving under "a/b" further down fails.
  get.mutable_repo_id()->set_value("..");
  ASSERT_TRUE(svc_policy.GetPolicy(nullptr, &get, &resp).ok());
  EXPECT_FALSE(resp.policy().enforce_dco());
  v1::SetPolicyRequest set;
  set.mutable_repo_id()->set_value(id);
  grpc::Status s = svc_policy.SetPolicy(nullptr, &set, &resp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(s.error_message(), "policy is required");
  set.mutable_repo_id()->set_value("a/b");
  // Touching the field makes it present though empty, so the request gets past "policy is
  // required" and fails in the store instead.
  set.mutable_policy();
  s = svc_policy.SetPolicy(nullptr, &set, &resp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(), "GIT.POLICY.SAVE_FAILED: a/b -> missing policy store");

  StoredPolicy dco;
  dco.enforce_dco = true;
  // Stored directly, without the repository synchronisation of SetPolicy; ValidateCommit reads it
  // from the store.
  ASSERT_TRUE(save_policy_to_disk(ctx, id, dco).ok());
  v1::CommitValidationRequest req;
  req.mutable_repo_id()->set_value(id);
  req.set_message("x\n\nSigned-off-by: A <a@x.org>");
  v1::ValidationResult result;
  ASSERT_TRUE(svc_policy.ValidateCommit(nullptr, &req, &result).ok());
  EXPECT_TRUE(result.allow());
  // The result object is reused, so the handler has to overwrite the earlier allow.
  req.set_message("x");
  ASSERT_TRUE(svc_policy.ValidateCommit(nullptr, &req, &result).ok());
  EXPECT_FALSE(result.allow());
  ASSERT_EQ(result.violations_size(), 1);
  EXPECT_EQ(result.violations(0).code(), "POLICY.DCO_REQUIRED");
}

TEST_F(PolicyRepo, UsersHookAndSigningKeysAreRespected) {
  // Registration without a policy touches nothing: the global signing setting stands.
  TempDir cfg;
  // The global value is also true, so the value alone could not show whose key is in force; the
  // origin can.
  write(cfg.path / "global", "[commit]\n\tgpgsign = true\n");
  ::setenv("GIT_CONFIG_GLOBAL", (cfg.path / "global").c_str(), 1);
  sync_registered_repo(ctx, id);
  EXPECT_EQ(gpgsign_origin(), "file:" + (cfg.path / "global").string() + "\ttrue");

  // A user's own commit-msg hook blocks a policy that needs the script there; nothing is stored.
  const std::string own = "#!/bin/sh\necho mine\n";
  write(hooks_dir / "commit-msg", own);
  StoredPolicy dco;
  dco.enforce_dco = true;
  // The sign-off rule is checked from commit-msg, where the user's hook already sits. The refusal
  // names that file, and the policy must not be stored, or the service would report a rule that no
  // script enforces.
  grpc::Status s = set_policy(dco);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_NE(s.error_message().find((hooks_dir / "commit-msg").string()), std::string::npos) << s.error_message();
  EXPECT_EQ(slurp(hooks_dir / "commit-msg"), own);
  EXPECT_FALSE(read_stored_policy(ctx, id));

  // A policy that does not need it saves and leaves the hook byte-identical.
  StoredPolicy signing;
  // Signing is handled through commit.gpgsign and protected branches through pre-push, so neither
  // needs the occupied commit-msg hook.
  signing.require_signed_commits = true;
  signing.protected_branches = {"main"};
  ASSERT_TRUE(set_policy(signing).ok());
  EXPECT_EQ(slurp(hooks_dir / "commit-msg"), own);
  EXPECT_TRUE(is_policy_hook_text(slurp(hooks_dir / "pre-push")));
  // Both files now say true, and the repository's key takes precedence over the global one.
  EXPECT_EQ(gpgsign_origin(), "file:.git/config\ttrue");

  // Dropping the requirement removes the repository's key, and the global one shows again.
  ASSERT_TRUE(set_policy(StoredPolicy{}).ok());
  // The key has to be removed, not set to false: a local false would keep overriding the user's
  // global true.
  EXPECT_EQ(gpgsign_origin(), "file:" + (cfg.path / "global").string() + "\ttrue");
  EXPECT_FALSE(fs::exists(hooks_dir / "pre-push"));
  EXPECT_EQ(slurp(hooks_dir / "commit-msg"), own);
  ::setenv("GIT_CONFIG_GLOBAL", empty_global_config().c_str(), 1);
}

TEST_F(PolicyRepo, GitCommitRefusesBeforeWritingAnything) {
  service::RepositoryServiceImpl repo_svc{ctx};
  // With the identity variables unset, these two settings provide the name and address that the
  // signer check and the sign-off line use.
  git(repo, {"config", "user.name", "U"});
  git(repo, {"config", "user.email", "b@x.org"});
  StoredPolicy p;
  p.enforce_dco = true;
  p.allowed_signers = {"A@x.org"};
  // Saved after registration and not through SetPolicy, so the test itself installs no hook script
  // for this policy.
  ASSERT_TRUE(save_policy_to_disk(ctx, id, p).ok());
  std::string head = trimmed(git(repo, {"rev-parse", "HEAD"}));
  // Staging a change gives the commit something to record, so a refusal cannot be mistaken for
  // "nothing to commit".
  write(repo / "a", "2");
  git(repo, {"add", "a"});
  v1::CommitRequest req;
  req.mutable_repo_id()->set_value(id);
  req.set_message("change");
  v1::CommitResponse resp;
  grpc::Status s = repo_svc.GitCommit(nullptr, &req, &resp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  // Each violation is one line, its message followed by the hint in brackets, in the order in
  // which the rules are evaluated.
  EXPECT_EQ(s.error_message(),
            "Signed-off-by is required by the DCO. (Add a Signed-off-by line at the end of the commit message.)\n"
            "Signer is not in the allowlist. (Use one of the allowed signers configured in this repository.)");
  EXPECT_EQ(trimmed(git(repo, {"rev-parse", "HEAD"})), head);
  // A refused commit must not leave a message file behind in the run directory.
  for (const auto& e : fs::directory_iterator(run_dir.path))
    EXPECT_FALSE(e.path().filename().string().starts_with("COMMIT_EDITMSG_"));

  git(repo, {"config", "user.email", "a@X.org"});
  // The message itself is still just "change"; the signoff flag satisfies the rule, and the line
  // appears in the final commit.
  req.set_signoff(true);
  ASSERT_TRUE(repo_svc.GitCommit(nullptr, &req, &resp).ok());
  EXPECT_EQ(resp.commit_id(), trimmed(git(repo, {"rev-parse", "HEAD"})));
  EXPECT_NE(git(repo, {"log", "-1", "--format=%B"}).find("Signed-off-by: U <a@X.org>"), std::string::npos);
}

// ---- the policy-hook mode, in process ----

TEST(PolicyHookMode, ArgumentsAndPushLines) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each argument list is short by one item or names an unknown context. All of them end with exit
  // code 1, which makes git stop, and a single error line.
  for (const Case& c : {Case{{}, "Error: policy hook context is required\n"},
                        Case{{"commit-msg"}, "Error: repository path is required\n"},
                        Case{{"commit-msg", "/nowhere"}, "Error: commit message path is required\n"},
                        Case{{"post-merge", "/nowhere"}, "Error: Unknown policy hook context: post-merge\n"}}) {
    std::istringstream in;
    std::ostringstream err;
    EXPECT_EQ(modes::run_policy_hook_with(c.args, in, err), 1);
    EXPECT_EQ(err.str(), c.err);
  }

  RepoFixture f;
  commit_file(f.repo, "a", "1");
  f.id = repo::register_repo(f.ctx, f.repo);
  ::setenv("OSTREL_RUN_DIR", f.run_dir.path.c_str(), 1);
  StoredPolicy p;
  p.protected_branches = {"*"};
  ASSERT_TRUE(save_policy_to_disk(f.ctx, f.id, p).ok());
  // The text stands in for what git sends a pre-push hook: local ref, local object, remote ref and
  // remote object on each line. The hook mode receives no run directory as an argument, so it
  // depends on OSTREL_RUN_DIR being set above.
  auto push = [&](const std::string& lines, std::string* err_text) {
    std::istringstream in(lines);
    std::ostringstream err;
    int rc = modes::run_policy_hook_with({"pre-push", f.repo.string(), "origin", "url"}, in, err);
    *err_text = err.str();
    return rc;
  };
  std::string err;
  // With "*" each branch is protected, yet this passes: blank lines and the two-field line are
  // skipped, and refs/tags/v1 is not a branch.
  EXPECT_EQ(push("\n   \nrefs/heads/x 1\nrefs/tags/v1 1 refs/tags/v1 0\n", &err), 0) << err;
  // The third field decides, so "feature" is reported and not the local "x". The error text
  // checked next names the first protected branch only, although "other" is protected too.
  EXPECT_EQ(push("refs/heads/x 1 refs/heads/feature 0\nrefs/heads/y 1 refs/heads/other 0\n", &err), 1);
  EXPECT_EQ(err, "Error: Push blocked: branch 'feature' is protected by Ostrel policy.\n");
  // The commit-msg check does not even read the message when only branches are protected.
  std::istringstream none;
  std::ostringstream ok;
  // The message file does not exist, so exit code 0 proves that it was not opened.
  EXPECT_EQ(modes::run_policy_hook_with({"commit-msg", f.repo.string(), "/missing/message"}, none, ok), 0) << ok.str();
  // With a rule that needs the message, the same missing file now blocks the commit.
  p.enforce_dco = true;
  ASSERT_TRUE(save_policy_to_disk(f.ctx, f.id, p).ok());
  std::ostringstream missing;
  EXPECT_EQ(modes::run_policy_hook_with({"commit-msg", f.repo.string(), "/missing/message"}, none, missing), 1);
  EXPECT_TRUE(missing.str().starts_with("Error: reading commit message from /missing/message\n\nCaused by:\n    "))
      << missing.str();
  // An unregistered path lets everything through.
  EXPECT_EQ(push("refs/heads/x 1 refs/heads/main 0\n", &err), 1);
  // The same line was refused just above for the registered path, so exit code 0 here comes from
  // the path alone.
  std::istringstream in("refs/heads/x 1 refs/heads/main 0\n");
  std::ostringstream moved;
  EXPECT_EQ(modes::run_policy_hook_with({"pre-push", (f.dir.path / "moved").string()}, in, moved), 0);
  ::unsetenv("OSTREL_RUN_DIR");
}

// ---- real git against the running service ----

constexpr char kToken[] = "policy-test-token";

// Falls back to the bare program name when the variable is not set.
std::string binary() {
  const char* b = std::getenv("OSTREL_GIT_CORE_BIN");
  return b ? b : "ostrel-git-core";
}

// An account with no home has no run directory: the hook lets the push through, as the default
// policy does, and says why no policy was looked at.
TEST(PolicyHookProgram, WithoutAHomeTheDefaultPolicyAppliesAndTheHookSaysSo) {
  // Switching to another user id takes root, and setpriv does the switch.
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs root and setpriv to run as an account with no home";
  if (!std::getenv("OSTREL_GIT_CORE_BIN")) GTEST_SKIP() << "OSTREL_GIT_CORE_BIN not set";
  TempDir tmp;
  // env -i clears HOME and OSTREL_RUN_DIR, so the program can only look up the home folder of user
  // id 54321. If the machine has an account with that id, the expected message would differ.
  auto r = run({"setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", "env", "-i", binary(), "policy-hook",
                "pre-push", tmp.path.string(), "origin", "url"},
               "/", "refs/heads/x 1 refs/heads/main 0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Ostrel policy: home directory not found; the default policy applies\n");
}

// Starts a separate service process for each test, with its run directory under tmp. Policies are
// set over gRPC, and git then runs as a user would run it, so the installed hook has to find the
// same policy on its own.
struct RunningService : ::testing::Test {
  // The same token goes into this process and, in SetUp, into the service's environment, so that
  // both ends of a call hold the same value.
  static void SetUpTestSuite() { ::setenv("OSTREL_SERVICE_TOKEN", kToken, 1); }
  TempDir tmp;
  fs::path run_dir = tmp.path / "run";
  // Chosen before the service starts, because the address is passed to it through the environment.
  int port = ::ostrel::testing::free_loopback_port();
  // Declared after tmp on purpose: members are destroyed in reverse order, so the process handle
  // goes before the folder that holds its run directory and log.
  std::unique_ptr<ChildProcess> proc;
  std::shared_ptr<grpc::Channel> channel;
  void SetUp() override {
    proc = std::make_unique<ChildProcess>(
        std::vector<std::string>{binary()},
        std::vector<std::string>{"OSTREL_RUN_DIR=" + run_dir.string(), std::string("OSTREL_SERVICE_TOKEN=") + kToken,
                                 "OSTREL_GIT_CORE_ADDR=127.0.0.1:" + std::to_string(port)},
        tmp.path / "service.log");
    // No call may be made before the port answers. A failed ASSERT in SetUp skips the test body,
    // and the service log becomes the failure message.
    ASSERT_TRUE(::ostrel::testing::wait_for_loopback_port(port)) << slurp(tmp.path / "service.log");
    channel = ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port));
  }
  std::string open(const fs::path& path) {
    ostrel::RepositoryServiceClient client(channel);
    v1::OpenRepoRequest req;
    req.set_path(path.string());
    v1::OpenRepoResponse resp;
    grpc::ClientContext rpc_ctx;
    grpc::Status s = client.call([&](auto& stub) { return stub.OpenRepo(&rpc_ctx, req, &resp); });
    // EXPECT and not ASSERT, since an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(s.ok()) << s.error_message();
    return resp.repo_id().value();
  }
  // A failing ASSERT in here ends this helper only; the calling test carries on with the failure
  // recorded.
  void set_policy(const std::string& id, const StoredPolicy& p) {
    ostrel::PolicyServiceClient client(channel);
    v1::SetPolicyRequest req;
    req.mutable_repo_id()->set_value(id);
    *req.mutable_policy() = stored_policy_to_proto(p);
    v1::PolicyResponse resp;
    grpc::ClientContext rpc_ctx;
    grpc::Status s = client.call([&](auto& stub) { return stub.SetPolicy(&rpc_ctx, req, &resp); });
    ASSERT_TRUE(s.ok()) << s.error_message();
  }
  // git as the user runs it, with the service's run directory.
  CmdResult user_git(const fs::path& repo, const std::vector<std::string>& args,
                     const std::string& author = "a@x.org") {
    // env sets the variables for git, which passes them on to the hook; OSTREL_RUN_DIR is what
    // leads the hook to the service's policies. Author and committer get the same address, so the
    // signer is the same whichever of them is read.
    std::vector<std::string> argv{"env",
                                  "OSTREL_RUN_DIR=" + run_dir.string(),
                                  "GIT_CONFIG_NOSYSTEM=1",
                                  "GIT_CONFIG_GLOBAL=" + empty_global_config(),
                                  "GIT_AUTHOR_NAME=A",
                                  "GIT_AUTHOR_EMAIL=" + author,
                                  "GIT_COMMITTER_NAME=A",
                                  "GIT_COMMITTER_EMAIL=" + author,
                                  "git"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, repo);
  }
};

TEST_F(RunningService, GitCommitObeysTheStoredPolicy) {
  fs::path repo = tmp.path / "r";
  init_repo(repo);
  // Opening comes first because it returns the id under which the policy is set.
  std::string id = open(repo);
  StoredPolicy p;
  p.enforce_dco = true;
  p.allowed_signers = {"a@x.org"};
  set_policy(id, p);
  // Reopening keeps the same id and the scripts.
  EXPECT_EQ(open(repo), id);
  ASSERT_TRUE(is_policy_hook_text(slurp(repo / ".git" / "hooks" / "commit-msg")));

  write(repo / "f", "1");
  user_git(repo, {"add", "f"});
  CmdResult refused = user_git(repo, {"commit", "-q", "-m", "x"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("Ostrel policy violation: Signed-off-by is required by the DCO. (Add a Signed-off-by line "
                             "at the end of the commit message.)\nError: Commit blocked by Ostrel policy\n"),
            std::string::npos)
      << refused.err;
  CmdResult signed_off = user_git(repo, {"commit", "-q", "-s", "-m", "x"});
  EXPECT_EQ(signed_off.status, 0) << signed_off.err;

  write(repo / "f", "2");
  user_git(repo, {"add", "f"});
  // The commit is signed off, so only the allowlist can refuse it.
  CmdResult stranger = user_git(repo, {"commit", "-q", "-s", "-m", "y"}, "b@x.org");
  EXPECT_NE(stranger.status, 0);
  EXPECT_NE(stranger.err.find("Signer is not in the allowlist."), std::string::npos) << stranger.err;
  CmdResult shouting = user_git(repo, {"commit", "-q", "-s", "-m", "y"}, "A@X.ORG");
  EXPECT_EQ(shouting.status, 0) << shouting.err;
}

TEST_F(RunningService, GitPushObeysProtectedBranches) {
  fs::path remote = tmp.path / "remote.git";
  fs::path repo = tmp.path / "r";
  run({"git", "init", "-q", "--bare", remote.string()});
  init_repo(repo);
  commit_file(repo, "a", "1");
  git(repo, {"remote", "add", "origin", remote.string()});
  // Pushed before any policy is set, so both branches exist on the remote for the update, the
  // deletion and the final push of main.
  git(repo, {"push", "-q", "origin", "main:release/1", "main:main"});
  std::string id = open(repo);
  StoredPolicy p;
  p.protected_branches = {"release/*"};
  set_policy(id, p);

  // A new commit is needed, as pushing an unchanged branch would have nothing to send.
  commit_file(repo, "a", "2");
  // The local branch is main, which no pattern covers; the refusal rests on the remote name
  // release/1.
  CmdResult push = user_git(repo, {"push", "origin", "main:release/1"});
  EXPECT_NE(push.status, 0);
  EXPECT_NE(push.err.find("Error: Push blocked: branch 'release/1' is protected by Ostrel policy."), std::string::npos)
      << push.err;
  // Deleting is a push without a local side. Git still passes the remote ref to the hook, so the
  // pattern applies.
  CmdResult del = user_git(repo, {"push", "origin", ":release/1"});
  EXPECT_NE(del.status, 0);
  // Asks the remote itself: rev-parse prints an object id only if the branch survived.
  EXPECT_NE(trimmed(run({"git", "--git-dir", remote.string(), "rev-parse", "--verify", "-q", "release/1"}).out), "");
  git(repo, {"tag", "v1"});
  CmdResult tag = user_git(repo, {"push", "origin", "v1"});
  EXPECT_EQ(tag.status, 0) << tag.err;
  CmdResult main = user_git(repo, {"push", "origin", "main"});
  EXPECT_EQ(main.status, 0) << main.err;
}

}  // namespace
