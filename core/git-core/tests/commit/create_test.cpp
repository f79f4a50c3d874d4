// Commit creation through the service against git: message composition, missing identity,
// amend, sign-off, and a commit and a tag signed with a throw-away OpenPGP key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "service/repository_service.h"
#include "context/context.h"
#include "commit/create.h"
#include "ostrel/common/atomic_file.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::commit {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
using testing::trimmed;

// git prefers these variables to user.name and user.email in the configuration. Left set, they
// would replace "Repo User" in the sign-off test and supply the identity that another test needs
// to be missing.
const auto kCreateEnv =
    testing::GitEnvironment()
        .unset({"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL"})
        .add();

struct Fixture : testing::RepoFixture {
  // With identity false the repository gets no user.name or user.email of its own, which the
  // missing identity test relies on. The first commit is made in any case, so HEAD exists and
  // there is something to amend.
  Fixture(bool identity = true) {
    commit_file(repo, "a", "1", "first");
    if (identity) {
      git(repo, {"config", "user.name", "Repo User"});
      git(repo, {"config", "user.email", "repo@example.com"});
    }
    id = repo::register_repo(ctx, repo);
  }
  // Each call gets its own server context. commit_id is written from the response even when the
  // commit failed.
  grpc::Status commit(const std::string& message, const std::string& description, bool amend, bool sign, bool signoff,
                      std::string* commit_id = nullptr) {
    grpc::ServerContext rpc_ctx;
    CommitRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_message(message);
    req.set_description(description);
    req.set_amend(amend);
    req.set_sign(sign);
    req.set_signoff(signoff);
    CommitResponse resp;
    auto st = svc.GitCommit(&rpc_ctx, &req, &resp);
    if (commit_id) *commit_id = resp.commit_id();
    return st;
  }
  void stage(const std::string& name, const std::string& content) {
    testing::write(repo / name, content);
    git(repo, {"add", "--", name});
  }
  // The message followed by the blank line that %B prints after it.
  std::string head_message() { return git(repo, {"log", "-1", "--format=%B"}); }
  // The message reaches git through a file given with -F. That file must be gone from the run
  // folder after a failed commit as well as after a good one, so tests call this on both paths.
  bool no_message_files() {
    for (const auto& e : std::filesystem::directory_iterator(run_dir.path))
      if (e.path().filename().string().starts_with("COMMIT_EDITMSG_")) return false;
    return true;
  }
};

TEST(CommitMessage, ComposeAndSignoffDetection) {
  struct Case {
    std::string summary, description, full;
  };
  // Outer blanks are trimmed from both parts, and a description of blanks alone adds no separator.
  // An empty summary still gets one, so "Body" becomes "\n\nBody". The last case shows that
  // trimming also covers the ideographic space U+3000 and the no-break space U+00A0, not just
  // ASCII.
  const Case cases[] = {
      {"Fix it  \n", "   \n\t", "Fix it"},
      {"Fix it \n", "\n  Body text \n", "Fix it\n\nBody text"},
      {"", "Body", "\n\nBody"},
      {"S\u3000", "B\u00a0", "S\n\nB"},
  };
  for (const auto& c : cases) EXPECT_EQ(compose_commit_message(c.summary, c.description), c.full);
  // The trailer counts in any letter case, after leading blanks, with CRLF line ends and even
  // without a name behind it. It must be the first thing on its line, which is why "Not
  // Signed-off-by:" is no match.
  EXPECT_TRUE(commit_message_has_signoff("S\n\n   SIGNED-OFF-BY: A <a@x>"));
  EXPECT_TRUE(commit_message_has_signoff("S\r\n\tSigned-off-by:"));
  EXPECT_FALSE(commit_message_has_signoff("S\n\nNot Signed-off-by: A"));
  EXPECT_FALSE(commit_message_has_signoff(""));
  EXPECT_EQ(build_commit_args("/f", true, true, true, false),
            (std::vector<std::string>{"commit", "-F", "/f", "--amend", "-S", "--signoff"}));
  // Sign-off is asked for here too, but the last argument is true and suppresses --signoff. A
  // commit that is not to be signed gets --no-gpg-sign rather than nothing, since commit.gpgsign
  // could otherwise turn signing on.
  EXPECT_EQ(build_commit_args("/f", false, false, true, true),
            (std::vector<std::string>{"commit", "-F", "/f", "--no-gpg-sign"}));
  PolicyViolation a, b;
  a.set_message("Signed commits are required.");
  a.set_hint("Enable signing or configure an allowed signer.");
  b.set_message("This branch is protected.");
  // A hint follows its message in brackets; a violation without one gets no empty brackets.
  // Violations are joined by a newline, with none at the end.
  EXPECT_EQ(format_policy_violations({a, b}),
            "Signed commits are required. (Enable signing or configure an allowed signer.)\nThis branch is protected.");
}

TEST(GitCommit, CommitsAmendsAndSignsOffOnce) {
  Fixture f;
  f.stage("b", "2");
  std::string id;
  ASSERT_TRUE(f.commit("Add b  ", " details ", false, false, false, &id).ok());
  EXPECT_EQ(id, trimmed(git(f.repo, {"rev-parse", "HEAD"})));
  EXPECT_EQ(f.head_message(), "Add b\n\ndetails\n\n");

  std::string parent = trimmed(git(f.repo, {"rev-parse", "HEAD~1"}));
  // Nothing new is staged, so this only rewords the commit. The parent is the same as before,
  // which shows that HEAD was replaced and no commit was put on top of it.
  ASSERT_TRUE(f.commit("Reworded", "", true, false, true, &id).ok());
  EXPECT_EQ(id, trimmed(git(f.repo, {"rev-parse", "HEAD"})));
  EXPECT_EQ(trimmed(git(f.repo, {"rev-parse", "HEAD~1"})), parent);
  EXPECT_EQ(f.head_message(), "Reworded\n\nSigned-off-by: Repo User <repo@example.com>\n\n");

  f.stage("c", "3");
  // The existing trailer is in lower case, indented and names someone else, yet it is enough to
  // keep a second one from being added. The indent survives because just the ends of the
  // description are trimmed.
  ASSERT_TRUE(f.commit("With trailer", "Text\n\n  signed-off-by: Other <o@example.com>", false, false, true).ok());
  EXPECT_EQ(f.head_message(), "With trailer\n\nText\n\n  signed-off-by: Other <o@example.com>\n\n");
  EXPECT_TRUE(f.no_message_files());
}

TEST(GitCommit, FailuresCarryGitsOwnText) {
  Fixture f(false);
  // Without this setting git may build an identity from the login and host names, and the commit
  // could succeed on some machines.
  git(f.repo, {"config", "user.useConfigOnly", "true"});
  f.stage("b", "2");
  // git's own attempt gives the expected text. As it fails, b stays staged, and the service then
  // meets exactly the same state.
  auto oracle = run({"git", "commit", "--no-gpg-sign", "-m", "x"}, f.repo);
  ASSERT_NE(oracle.status, 0);
  auto st = f.commit("Add b", "", false, false, false);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(), trimmed(oracle.err));
  EXPECT_NE(st.error_message().find("no email was given and auto-detection is disabled"), std::string::npos);
  EXPECT_TRUE(f.no_message_files());

  // Nothing is staged in this repository, so git refuses for a different reason, after the message
  // file was needed. The file must be cleaned up here too.
  Fixture clean;
  st = clean.commit("Nothing", "", false, false, false);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_TRUE(clean.no_message_files());

  grpc::ServerContext rpc_ctx;
  CommitRequest req;
  CommitResponse resp;
  EXPECT_EQ(clean.svc.GitCommit(&rpc_ctx, &req, &resp).error_message(), "repo_id required");
  req.mutable_repo_id()->set_value("unknown");
  EXPECT_EQ(clean.svc.GitCommit(&rpc_ctx, &req, &resp).error_message(), "repo not found");
}

TEST(GitCommit, SignedCommitVerifiesWithGit) {
  if (run({"gpg", "--version"}).status != 0) GTEST_SKIP() << "gpg is not installed";
  TempDir home;
  auto gnupg = home.path / "g";
  std::filesystem::create_directories(gnupg);
  // gpg warns about a home folder that other users can access.
  std::filesystem::permissions(gnupg, std::filesystem::perms::owner_all);
  const char* old = std::getenv("GNUPGHOME");
  // Copied at once, because the pointer from getenv may no longer be valid after the setenv below.
  std::string saved = old ? old : "";
  setenv("GNUPGHOME", gnupg.c_str(), 1);
  // Declared after home, so it is destroyed first, also when an ASSERT leaves the test early. The
  // order inside matters: gpgconf must stop the agent while GNUPGHOME still names the temporary
  // home, and only then is the variable put back. had tells a variable that was unset from one
  // that was set but empty.
  struct Restore {
    std::string saved;
    bool had;
    ~Restore() {
      run({"gpgconf", "--kill", "all"});
      if (had) setenv("GNUPGHOME", saved.c_str(), 1);
      else unsetenv("GNUPGHOME");
    }
  } restore{saved, old != nullptr};
  // Batch mode and loopback pinentry keep gpg from opening a prompt, which would block the test.
  auto gen = run({"gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--quick-gen-key",
                  "Signer <signer@example.com>", "ed25519", "sign", "never"});
  ASSERT_EQ(gen.status, 0) << gen.err;
  std::string fpr;
  // In the colon listing the fingerprint is the last filled field and a colon follows it. For
  // "fpr:::AB:" the final colon is cut off, the search from the end finds the colon before AB, and
  // the rest of the line is "AB". Only the first fpr line is used; it belongs to the primary key.
  std::istringstream listing(run({"gpg", "--batch", "--with-colons", "--list-secret-keys"}).out);
  for (std::string line; std::getline(listing, line);)
    if (line.starts_with("fpr:") && fpr.empty())
      fpr = line.substr(0, line.size() - 1).substr(line.rfind(':', line.size() - 2) + 1);
  ASSERT_EQ(fpr.size(), 40u);

  Fixture f;
  git(f.repo, {"config", "user.signingkey", fpr});
  git(f.repo, {"config", "commit.gpgsign", "true"});
  f.stage("s", "signed");
  ASSERT_TRUE(f.commit("Signed", "", false, true, false).ok());
  auto verify = run({"git", "verify-commit", "HEAD"}, f.repo);
  EXPECT_EQ(verify.status, 0) << verify.err;
  // git verify-commit passes gpg's report to stderr, so the text is looked for in err and not in
  // out.
  EXPECT_NE(verify.err.find("Good signature"), std::string::npos);

  // A signed tag made through the service verifies too and lists as signed.
  {
    grpc::ServerContext rpc_ctx;
    CreateTagRequest req;
    req.mutable_repo_id()->set_value(f.id);
    req.set_name("v-signed");
    req.set_message("Signed release");
    // The accessor ends in an underscore because signed is a C++ keyword, which protobuf avoids
    // this way.
    req.set_signed_(true);
    CreateTagResponse resp;
    ASSERT_TRUE(f.svc.CreateTag(&rpc_ctx, &req, &resp).ok());
    EXPECT_EQ(run({"git", "verify-tag", "v-signed"}, f.repo).status, 0);
    ListTagsRequest list_req;
    list_req.mutable_repo_id()->set_value(f.id);
    ListTagsResponse tags;
    ASSERT_TRUE(f.svc.ListTags(&rpc_ctx, &list_req, &tags).ok());
    ASSERT_EQ(tags.details_size(), 1);
    EXPECT_EQ(tags.details(0).kind(), TAG_KIND_SIGNED);
    EXPECT_EQ(tags.details(0).annotation(), "Signed release");
  }

  // Without sign the configured gpgsign is overridden.
  f.stage("u", "unsigned");
  ASSERT_TRUE(f.commit("Unsigned", "", false, false, false).ok());
  EXPECT_NE(run({"git", "verify-commit", "HEAD"}, f.repo).status, 0);
}

// Programs the repository makes git run (hooks, clean filters) never see the service token:
// with it they could call every service.
TEST(RepositoryPrograms, NeverSeeTheServiceToken) {
  ::setenv("OSTREL_SERVICE_TOKEN", "secret-service-token", 1);
  {
    // The token is already in the process environment at this point, so any git the service starts
    // would inherit it unless it is taken out. The inner block ends the fixture before the
    // variable is unset.
    Fixture f;
    const std::filesystem::path record = f.dir.path / "env-record";
    // Each hook appends its whole environment and then the word "ran", so one record file collects
    // what all of them saw.
    const std::string recorder = "#!/bin/sh\nenv >> '" + record.string() + "'\necho ran >> '" + record.string() + "'\n";
    for (const char* hook : {"pre-commit", "commit-msg", "post-commit"}) {
      testing::write(f.repo / ".git" / "hooks" / hook, recorder);
      std::filesystem::permissions(f.repo / ".git" / "hooks" / hook, std::filesystem::perms::owner_all);
    }
    // The trailing cat hands the content on unchanged, as git stores whatever a clean filter
    // prints.
    git(f.repo, {"config", "filter.rec.clean", "sh -c 'env >> \"" + record.string() + "\"; cat'"});
    testing::write(f.repo / ".gitattributes", "*.txt filter=rec\n");
    f.stage("b.txt", "b\n");
    // Staging b.txt already ran the filter, but under the test's own git. That record is deleted
    // so that only programs started through the service are judged.
    std::filesystem::remove(record);
    // The working file must differ from the staged one, or git would have no reason to filter it
    // for a diff. The staged version is what the commit below records.
    testing::write(f.repo / "b.txt", "b changed\n");
    grpc::ServerContext rpc_ctx;
    StageHunkRequest hunk;  // git diff runs the clean filter on the working-tree file
    hunk.mutable_repo_id()->set_value(f.id);
    hunk.set_path("b.txt");
    StageHunkResponse hunk_resp;
    ASSERT_TRUE(f.svc.GitStageHunk(&rpc_ctx, &hunk, &hunk_resp).ok());
    ASSERT_TRUE(f.commit("recorded", "", false, false, false).ok());
    const std::string seen = ostrel::read_file(record).value_or("");
    // A missing record reads as an empty string, in which no token would be found either. These
    // two checks show that the programs ran and that their environment was written down, which
    // gives the two checks after them their meaning.
    EXPECT_NE(seen.find("ran"), std::string::npos);
    EXPECT_NE(seen.find("PATH="), std::string::npos);
    EXPECT_EQ(seen.find("OSTREL_SERVICE_TOKEN"), std::string::npos);
    // The value is searched for as well as the name, in case it was passed on under another
    // variable.
    EXPECT_EQ(seen.find("secret-service-token"), std::string::npos);
  }
  ::unsetenv("OSTREL_SERVICE_TOKEN");
}

}  // namespace
}  // namespace ostrel::git_core::commit
