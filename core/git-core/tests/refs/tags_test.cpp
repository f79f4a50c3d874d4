// Tags: listing against `git for-each-ref`, creation and deletion through the service, and the
// tag-push helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "service/repository_service.h"
#include "history/branch_index.h"
#include "context/context.h"
#include "repo/registry.h"
#include "refs/tag_changes.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::refs {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::TempDir;

// Checks the service's tag calls against a real repository, with git's own output as the expected
// answer wherever git can give one. TagFixture builds a repository with two commits, registers it,
// and turns list, create and remove into one-line calls that return the gRPC status. Requests
// carry the registered id and not a path, so registration has to come first. Tests prepare or
// inspect state with direct git commands and act through the service, while the argument and
// refspec helpers are tested as pure functions with no repository.
const auto kTagsEnv = testing::GitEnvironment()
                          .set("GIT_AUTHOR_NAME", "T")
                          .set("GIT_AUTHOR_EMAIL", "t@example.com")
                          .set("GIT_COMMITTER_NAME", "T")
                          .set("GIT_COMMITTER_EMAIL", "t@example.com")
                          .add();

struct TagFixture : testing::RepoFixture {
  std::string head;
  // Two commits let tests tag HEAD~1 as something other than HEAD. The id of the second is kept
  // because hand-written tag objects must name an existing object.
  TagFixture() {
    commit_file(repo, "a", "1", "first");
    head = commit_file(repo, "b", "2", "second");
    id = repo::register_repo(ctx, repo);
  }
  grpc::Status list(ListTagsResponse* out) {
    grpc::ServerContext rpc_ctx;
    ListTagsRequest req;
    req.mutable_repo_id()->set_value(id);
    return svc.ListTags(&rpc_ctx, &req, out);
  }
  // The response is dropped: callers judge by the status and then ask git what was really written.
  grpc::Status create(const std::string& name, const std::string& target, const std::string& message, bool sign) {
    grpc::ServerContext rpc_ctx;
    CreateTagRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_name(name);
    req.set_target(target);
    req.set_message(message);
    req.set_signed_(sign);
    CreateTagResponse resp;
    return svc.CreateTag(&rpc_ctx, &req, &resp);
  }
  grpc::Status remove(const std::string& name) {
    grpc::ServerContext rpc_ctx;
    DeleteTagRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_name(name);
    DeleteTagResponse resp;
    return svc.DeleteTag(&rpc_ctx, &req, &resp);
  }
};

TEST(ListTags, MatchesForEachRef) {
  TagFixture f;
  // These three names tell byte order from other orders: release-10 sorts before release-2, which
  // numeric sorting would reverse, and Release-1 sorts before both.
  git(f.repo, {"tag", "release-10"});
  git(f.repo, {"tag", "release-2", "HEAD~1"});
  git(f.repo, {"tag", "Release-1"});
  // A lightweight tag on a tree, so that one listed target is not a commit.
  git(f.repo, {"tag", "tree", "HEAD^{tree}"});
  git(f.repo, {"tag", "-a", "-m", "  Annotated message \n\n", "ann"});
  // The target here is the tag object of "ann", so the direct target type is "tag" although
  // following the chain ends at a commit.
  git(f.repo, {"tag", "-a", "-m", "outer", "nested", "ann"});
  git(f.repo, {"tag", "-a", "-m", "", "empty-msg"});
  // Tag objects whose messages carry signature blocks (not verified when listing), and one that
  // only quotes a signature header inside a line.
  for (auto [name, block] : {std::pair{"pgp", "-----BEGIN PGP SIGNATURE-----\nxx\n-----END PGP SIGNATURE-----\n"},
                             {"sshsig", "-----BEGIN SSH SIGNATURE-----\nxx\n-----END SSH SIGNATURE-----\n"},
                             {"x509", "-----BEGIN SIGNED MESSAGE-----\nxx\n-----END SIGNED MESSAGE-----\n"},
                             {"quoted", "see -----BEGIN PGP SIGNATURE----- above\n"}}) {
    // Writing the raw tag object by hand puts a signature block in the message without needing a
    // key. The blank line after the tagger ends the headers.
    std::string obj = "object " + f.head + "\ntype commit\ntag " + name +
                      "\ntagger T <t@example.com> 1700000000 +0000\n\nsigned\n" + block;
    // mktag prints the new id and a newline, and the first 40 characters keep just the id. It
    // stores the object without naming it, so update-ref must follow before the tag can be listed.
    std::string oid = git(f.repo, {"mktag"}, obj).substr(0, 40);
    git(f.repo, {"update-ref", std::string("refs/tags/") + name, oid});
  }
  ListTagsResponse resp;
  ASSERT_TRUE(f.list(&resp).ok());

  // Fields are split by tabs (%09). The starred ones describe the object a tag object points at
  // and are empty for a lightweight tag. Rows are compared by position, so the order is tested as
  // well as the content.
  std::istringstream oracle(git(
      f.repo, {"for-each-ref", "--sort=refname",
               "--format=%(refname)%09%(objecttype)%09%(objectname)%09%(*objectname)%09%(*objecttype)", "refs/tags"}));
  std::vector<std::string> rows;
  for (std::string l; std::getline(oracle, l);) rows.push_back(l);
  // Stops the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(resp.details_size(), static_cast<int>(rows.size()));
  ASSERT_EQ(resp.tags_size(), resp.details_size());
  for (int i = 0; i < resp.details_size(); ++i) {
    const TagInfo& t = resp.details(i);
    std::istringstream row(rows[i]);
    std::string refname, type, oid, target, target_type;
    std::getline(row, refname, '\t');
    std::getline(row, type, '\t');
    std::getline(row, oid, '\t');
    std::getline(row, target, '\t');
    std::getline(row, target_type, '\t');
    EXPECT_EQ(t.full_ref(), refname);
    EXPECT_EQ(resp.tags(i).value(), t.name());
    // "refs/tags/" is 10 characters long, so "refs/tags/release-2" gives "release-2".
    EXPECT_EQ(t.name(), refname.substr(10));
    bool annotated = type == "tag";
    // A lightweight tag has no object of its own, so the reference's id is already the target; for
    // an annotated one that id is the tag object, and the target is one step further.
    EXPECT_EQ(t.target(), annotated ? target : oid) << refname;
    EXPECT_EQ(t.target_object_type(), annotated ? target_type : type) << refname;
    if (!annotated) { EXPECT_EQ(t.kind(), TAG_KIND_LIGHTWEIGHT) << refname; }
  }
  // Returns a reference into resp, valid while resp is unchanged. A missing name throws, which
  // fails the test instead of comparing against a default entry.
  auto by_name = [&](const std::string& n) -> const TagInfo& {
    for (const auto& t : resp.details())
      if (t.name() == n) return t;
    throw std::runtime_error("no tag " + n);
  };
  EXPECT_EQ(resp.details(0).name(), "Release-1");  // byte order: capitals first
  EXPECT_EQ(by_name("ann").annotation(), "Annotated message");
  EXPECT_EQ(by_name("ann").kind(), TAG_KIND_ANNOTATED);
  EXPECT_EQ(by_name("empty-msg").annotation(), "");
  EXPECT_FALSE(by_name("tree").target_is_commit());
  EXPECT_EQ(by_name("tree").target_object_type(), "tree");
  EXPECT_TRUE(by_name("nested").target_is_commit());
  EXPECT_EQ(by_name("nested").target_object_type(), "tag");
  // Signed exactly where git finds a signature in the tag.
  for (const TagInfo& t : resp.details()) {
    if (t.kind() == TAG_KIND_LIGHTWEIGHT) continue;
    // for-each-ref ends each record with a newline, so a tag without a signature prints exactly
    // "\n".
    const bool git_signed = git(f.repo, {"for-each-ref", "--format=%(contents:signature)", t.full_ref()}) != "\n";
    EXPECT_EQ(t.kind(), git_signed ? TAG_KIND_SIGNED : TAG_KIND_ANNOTATED) << t.name();
  }
  EXPECT_EQ(by_name("pgp").kind(), TAG_KIND_SIGNED);
  EXPECT_EQ(by_name("sshsig").kind(), TAG_KIND_SIGNED);
  EXPECT_EQ(by_name("x509").kind(), TAG_KIND_SIGNED);
  EXPECT_EQ(by_name("quoted").kind(), TAG_KIND_ANNOTATED);
  // The annotation is the message as git shows it, without the signature block.
  EXPECT_EQ(by_name("pgp").annotation(), "signed");
  EXPECT_EQ(by_name("sshsig").annotation(), "signed");

  // A symbolic reference under refs/tags fails the whole listing.
  git(f.repo, {"symbolic-ref", "refs/tags/sym", "refs/heads/main"});
  ListTagsResponse failed;
  auto st = f.list(&failed);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  // Matches the code, the repository path and the start of the reason, leaving the rest of the
  // message free to vary.
  EXPECT_NE(st.error_message().find("GIT.REPO.LIST_TAGS_FAILED: " + f.repo.string() +
                                    " (tag reference does not have a target"),
            std::string::npos)
      << st.error_message();
  // The eleven good tags made above are not returned as a partial answer.
  EXPECT_EQ(failed.details_size(), 0);
}

TEST(CreateTag, ArgumentsAndRefusals) {
  // A case fills either args or error; the other stays empty and is compared as such.
  struct Case {
    std::string name, target, message;
    bool sign;
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {" v1 ", " main ", " note ", true, {"tag", "-s", "-m", "note", "--end-of-options", "v1", "main"}, ""},
      {"v1", "", "note", false, {"tag", "-a", "-m", "note", "--end-of-options", "v1"}, ""},
      {"v1", "abc", "", false, {"tag", "--end-of-options", "v1", "abc"}, ""},
      {" ", "", "", false, {}, "Tag name is required."},
      {"v1", "", "  ", true, {}, "Signed tags require an annotation message."},
      {"-f", "", "", false, {}, "Tag name must not begin with \"-\""},
  };
  for (const auto& c : cases) {
    // The rows show the choice of form: sign gives -s, a message alone gives -a, and no message
    // gives a lightweight tag. Blanks are trimmed first, so a message of two spaces counts as
    // missing and signing is refused.
    auto r = build_create_tag_args(c.name, c.target, c.message, c.sign);
    EXPECT_EQ(r.ok() ? std::vector<std::string>(*r) : std::vector<std::string>{}, c.args);
    EXPECT_EQ(r.ok() ? std::string() : r.error().message, c.error);
  }
  // Blanks go first, then the prefix as often as it repeats.
  EXPECT_EQ(normalize_tag_name("  refs/tags/refs/tags/v1 "), "v1");
  EXPECT_EQ(normalize_tag_name("refs/tags/"), "");
  EXPECT_EQ(build_tag_push_refspec("v1", false, false), "refs/tags/v1:refs/tags/v1");
  EXPECT_EQ(build_tag_push_refspec("v1", true, false), "+refs/tags/v1:refs/tags/v1");
  // An empty source side asks the remote to delete the reference; the force flag adds no plus
  // here.
  EXPECT_EQ(build_tag_push_refspec("v1", true, true), ":refs/tags/v1");
}

TEST(CreateTag, CreatesDeletesAndRefreshesLabels) {
  TagFixture f;
  ASSERT_TRUE(f.create(" v1 ", "HEAD~1", "Release one", false).ok());
  std::string first = git(f.repo, {"rev-parse", "HEAD~1"}).substr(0, 40);
  // Without ^{commit}, rev-parse would give the id of the tag object.
  EXPECT_EQ(git(f.repo, {"rev-parse", "v1^{commit}"}).substr(0, 40), first);
  EXPECT_EQ(git(f.repo, {"cat-file", "-t", "v1"}), "tag\n");
  // The index is asked by commit, so this also shows that the annotated tag was peeled to the
  // commit it labels.
  auto labels = history::BranchSequencer::get_branches(f.ctx, f.id, first);
  EXPECT_EQ(labels, std::vector<std::string>{"refs/tags/v1"});

  auto st = f.create("v2", "no-such-rev", "", false);
  EXPECT_TRUE(st.error_message().starts_with("GIT.TAG.CREATE_FAILED: " + f.repo.string() + " (")) << st.error_message();
  st = f.create("v1", "", "", false);
  EXPECT_TRUE(st.error_message().starts_with("GIT.TAG.CREATE_FAILED")) << st.error_message();
  EXPECT_NE(st.error_message().find("already exists"), std::string::npos);
  // Refused as an argument, with the bare message and no GIT.TAG code, unlike the two failures
  // above.
  st = f.create("-d", "no-such-rev", "", false);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "Tag name must not begin with \"-\"");
  EXPECT_EQ(f.remove("-d").error_message(), "Tag name must not begin with \"-\"");

  // The full reference name is not shortened for deletion, so this fails and v1 survives for the
  // next call.
  st = f.remove("refs/tags/v1");
  EXPECT_TRUE(st.error_message().starts_with("GIT.TAG.DELETE_FAILED")) << st.error_message();
  ASSERT_TRUE(f.remove(" v1 ").ok());
  EXPECT_TRUE(history::BranchSequencer::get_branches(f.ctx, f.id, first).empty());
  EXPECT_EQ(f.remove("").error_message(), "Tag name is required.");
}

// git writes an unsigned tag and exits 0 when the signing key cannot be loaded: the service must
// not answer success for it, and must leave no tag behind.
TEST(CreateTag, SignedTagWithAnUnusableKeyFailsAndLeavesNoTag) {
  TagFixture f;
  git(f.repo, {"config", "gpg.format", "ssh"});
  git(f.repo, {"config", "user.signingkey", (f.repo / "no-such-key").string()});
  auto st = f.create("v9", "", "release", true);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.error_message().find("without a signature"), std::string::npos) << st.error_message();
  // git lists nothing for a pattern without a match, so empty output shows the tag is gone.
  EXPECT_EQ(git(f.repo, {"tag", "--list", "v9"}), "");
}

// A tag signed with an SSH key is listed as signed, as git shows it.
TEST(CreateTag, SshSignedTagListsAsSigned) {
  TagFixture f;
  const auto key = f.dir.path / "signing_key";
  ASSERT_EQ(testing::run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key.string()}).status, 0);
  git(f.repo, {"config", "gpg.format", "ssh"});
  git(f.repo, {"config", "user.signingkey", key.string() + ".pub"});
  auto st = f.create("v-ssh", "", "release", true);
  ASSERT_TRUE(st.ok()) << st.error_message();
  // Makes sure git itself sees a signature before the listing is held to the same answer.
  ASSERT_NE(git(f.repo, {"for-each-ref", "--format=%(contents:signature)", "refs/tags/v-ssh"}), "\n");
  ListTagsResponse resp;
  ASSERT_TRUE(f.list(&resp).ok());
  // The repository is new, so the single entry must be v-ssh and index 0 is enough below.
  ASSERT_EQ(resp.details_size(), 1);
  EXPECT_EQ(resp.details(0).kind(), TAG_KIND_SIGNED);
  EXPECT_EQ(resp.details(0).annotation(), "release");
}

}  // namespace

}  // namespace ostrel::git_core::refs
