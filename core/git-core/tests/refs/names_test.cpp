// Branch, tag and remote names through a real gRPC server and client: every name-taking method
// takes exactly the names git takes (git check-ref-format and git remote add on a twin are the
// oracles) and refuses the others, names holding a NUL included, with the name shown escaped.
#include <gtest/gtest.h>

#include <chrono>

#include "context/context.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "tests/support/service_server.h"

namespace ostrel::git_core::refs {
namespace {

using namespace testing;
namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace std::chrono_literals;

const auto kNamesEnv = GitEnvironment().test_identity().add();

using namespace std::string_literals;

// Names a person, a script or an agent may send. Names with white space at either end are left
// out: the service trims them first.
const std::vector<std::string> kHostileNames = {
    "plain",        "feature/x", "HEAD",        "@",           "HEAD/x",       "/x",      "x/",       "x//y",
    "a..b",         "a@{b",      "@{-1}",       "x.lock",      "x.lock/y",     ".x",      "x/.y",     "x.",
    "a b",          "a\tb",      "a\x01z",      "a\x7fz",      "a\x1b[31mred", "a:b",     "a*b",      "a[b",
    "a\\b",         "a~1",       "a^",          "a?",          "-x",           "--force", "a\u202Eb", "caf\u00e9",
    "refs/heads/x", "a\0b"s,     "main\0evil"s, "x\0"s + "/y",
};

struct Server : ServiceServer {
  Server() : ServiceServer("names-test-token") {}

  template <class Req, class Resp, class Call>
  grpc::Status call(Call method, Req req, const std::string& id) {
    req.mutable_repo_id()->set_value(id);
    grpc::ClientContext rpc_ctx;
    rpc_ctx.set_deadline(std::chrono::system_clock::now() + 60s);
    Resp resp;
    return (client->stub().*method)(&rpc_ctx, req, &resp);
  }
  std::string open(const fs::path& path) {
    v1::OpenRepoRequest req;
    req.set_path(path.string());
    v1::OpenRepoResponse resp;
    grpc::ClientContext rpc_ctx;
    auto st = client->stub().OpenRepo(&rpc_ctx, req, &resp);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return resp.repo_id().value();
  }
};

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

// What git makes of a name: the exit status of `git <args>` in `dir`. A name holding a NUL cannot
// even be handed to git, which never takes one.
bool git_takes(const fs::path& dir, std::vector<std::string> args, const std::string& name) {
  if (has_nul(name)) return false;
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, dir).status == 0;
}

std::string refs_of(const fs::path& repo) {
  return git(repo, {"for-each-ref", "--format=%(refname)"}) + git(repo, {"config", "--get-regexp", "^remote\\."});
}

// A refusal names the name escaped: no raw control character or NUL in the text, the git wording,
// and the visible part of the name. A new name fails as git's own refusal of it would, under the
// method's failure code (`failure`); a name beginning with "-" and a name of something that exists
// are refused as invalid arguments.
void expect_refused(const grpc::Status& st, const std::string& name, const std::string& wording,
                    const std::string& failure = "") {
  SCOPED_TRACE("name " + ::testing::PrintToString(name));
  const std::string& m = st.error_message();
  if (failure.empty() || name.starts_with("-")) {
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << m;
  } else {
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL) << m;
    EXPECT_TRUE(m.starts_with(failure + ": ")) << m;
    const std::size_t open = m.find(" (");
    EXPECT_NE(open, std::string::npos) << m;
    // Compare from git's wording on, as if the text began there.
    return expect_refused(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, m.substr(open + 2)), name, wording);
  }
  for (char c : m) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << ::testing::PrintToString(m);
  if (name.starts_with("-")) {
    EXPECT_NE(m.find("must not begin with \"-\""), std::string::npos) << m;
    return;
  }
  EXPECT_NE(m.find(wording), std::string::npos) << m;
  EXPECT_EQ(m.find(name.substr(0, name.find_first_of("\0\t\x01\x7f\x1b\\\xe2"s))), 1u) << m;
  if (has_nul(name)) { EXPECT_NE(m.find("\\0"), std::string::npos) << m; }
}

struct Repo {
  TempDir dir;
  fs::path repo = dir.path / "r";
  fs::path twin = dir.path / "twin";
  fs::path outside = dir.path / "outside";
  Repo() {
    init_repo(repo);
    commit_file(repo, "a.txt", "a\n", "first");
    git(repo, {"branch", "topic"});
    git(repo, {"remote", "add", "origin", (dir.path / "origin.git").string()});
    init_repo(twin);
    commit_file(twin, "a.txt", "a\n", "first");
    fs::create_directories(outside);
  }
};

TEST(RefNames, BranchesTakeWhatCheckRefFormatTakes) {
  Server srv;
  Repo r;
  const std::string id = srv.open(r.repo);
  // Every accepted name is taken back, so the references stay these.
  const std::string before = refs_of(r.repo);
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE("name " + ::testing::PrintToString(name));
    // `--branch` reads "@{-1}" as the previous branch; outside a repository the name is read as written.
    const bool valid = !name.starts_with("-") && git_takes(r.outside, {"check-ref-format", "--branch", name}, name);

    v1::CreateBranchRequest create;
    create.set_name(name);
    auto st = srv.call<v1::CreateBranchRequest, v1::CreateBranchResponse>(&v1::RepositoryService::Stub::CreateBranch,
                                                                          create, id);
    if (valid) {
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_EQ(git(r.repo, {"for-each-ref", "--format=%(refname)", "refs/heads/" + name}),
                "refs/heads/" + name + "\n");
      git(r.repo, {"update-ref", "-d", "refs/heads/" + name});
    } else {
      expect_refused(st, name, "is not a valid branch name", "GIT.BRANCH.CREATE_FAILED");
      EXPECT_EQ(refs_of(r.repo), before);
    }

    v1::RenameBranchRequest rename;
    rename.set_name("topic");
    rename.set_new_name(name);
    st = srv.call<v1::RenameBranchRequest, v1::RenameBranchResponse>(&v1::RepositoryService::Stub::RenameBranch, rename,
                                                                     id);
    // The service strips "refs/heads/" from both names first.
    const std::string stored = name.starts_with("refs/heads/") ? name.substr(11) : name;
    if (valid) {
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_EQ(git(r.repo, {"for-each-ref", "--format=%(refname)", "refs/heads/" + stored}),
                "refs/heads/" + stored + "\n");
      git(r.repo, {"branch", "-m", "--end-of-options", stored, "topic"});
    } else {
      expect_refused(st, name, "is not a valid branch name", "GIT.BRANCH.RENAME_FAILED");
      EXPECT_EQ(refs_of(r.repo), before);
    }

    // A new branch from the checkout and from a stash follow the same rule.
    v1::CheckoutRequest checkout;
    checkout.set_target(name);
    checkout.set_create_branch(true);
    st = srv.call<v1::CheckoutRequest, v1::CheckoutResponse>(&v1::RepositoryService::Stub::Checkout, checkout, id);
    if (valid) {
      ASSERT_TRUE(st.ok()) << st.error_message();
      git(r.repo, {"checkout", "-q", "main"});
      git(r.repo, {"branch", "-D", "--end-of-options", name});
    } else {
      expect_refused(st, name, "is not a valid branch name");
      EXPECT_EQ(refs_of(r.repo), before);
    }
  }
}

TEST(RefNames, TagsTakeWhatGitTagTakes) {
  Server srv;
  Repo r;
  const std::string id = srv.open(r.repo);
  const std::string before = refs_of(r.repo);
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE("name " + ::testing::PrintToString(name));
    const bool valid = !name.starts_with("-") && git_takes(r.outside, {"check-ref-format", "refs/tags/" + name}, name);
    for (const char* message : {"", "annotated"}) {
      v1::CreateTagRequest create;
      create.set_name(name);
      create.set_message(message);
      auto st =
          srv.call<v1::CreateTagRequest, v1::CreateTagResponse>(&v1::RepositoryService::Stub::CreateTag, create, id);
      if (valid) {
        ASSERT_TRUE(st.ok()) << st.error_message();
        EXPECT_EQ(git(r.repo, {"for-each-ref", "--format=%(refname)", "refs/tags/" + name}),
                  "refs/tags/" + name + "\n");
        v1::DeleteTagRequest del;
        del.set_name(name);
        st = srv.call<v1::DeleteTagRequest, v1::DeleteTagResponse>(&v1::RepositoryService::Stub::DeleteTag, del, id);
        ASSERT_TRUE(st.ok()) << st.error_message();
      } else {
        expect_refused(st, name, "is not a valid tag name.", "GIT.TAG.CREATE_FAILED");
      }
      EXPECT_EQ(refs_of(r.repo), before);
    }
  }
}

TEST(RefNames, RemotesTakeWhatGitRemoteAddTakes) {
  Server srv;
  Repo r;
  const std::string id = srv.open(r.repo);
  const std::string url = (r.dir.path / "elsewhere.git").string();
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE("name " + ::testing::PrintToString(name));
    const bool valid = !name.starts_with("-") && git_takes(r.twin, {"remote", "add", name, url}, name);
    if (valid) git(r.twin, {"remote", "remove", name});
    const std::string before = refs_of(r.repo);

    v1::AddRemoteRequest add;
    add.set_name(name);
    add.set_url(url);
    auto st = srv.call<v1::AddRemoteRequest, v1::AddRemoteResponse>(&v1::RepositoryService::Stub::AddRemote, add, id);
    if (valid) {
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_EQ(git(r.repo, {"config", "remote." + name + ".url"}), url + "\n");
      git(r.repo, {"remote", "remove", name});
    } else {
      expect_refused(st, name, "is not a valid remote name", "GIT.REPO.ADD_REMOTE_FAILED");
      EXPECT_EQ(refs_of(r.repo), before);
    }

    v1::RenameRemoteRequest rename;
    rename.set_name("origin");
    rename.set_new_name(name);
    st = srv.call<v1::RenameRemoteRequest, v1::RenameRemoteResponse>(&v1::RepositoryService::Stub::RenameRemote, rename,
                                                                     id);
    if (valid) {
      ASSERT_TRUE(st.ok()) << st.error_message();
      git(r.repo, {"remote", "rename", name, "origin"});
    } else {
      expect_refused(st, name, "is not a valid remote name", "GIT.REPO.RENAME_REMOTE_FAILED");
      EXPECT_EQ(refs_of(r.repo), before);
    }
  }
}

// Names that name an existing branch, tag or remote are never cut at a NUL into another's name.
TEST(RefNames, ExistingNamesCutAtNulAreRefused) {
  Server srv;
  Repo r;
  git(r.repo, {"tag", "v1"});
  const std::string id = srv.open(r.repo);
  const std::string before = refs_of(r.repo);

  v1::DeleteBranchRequest del_branch;
  del_branch.set_name("topic\0x"s);
  del_branch.set_force(true);
  expect_refused(srv.call<v1::DeleteBranchRequest, v1::DeleteBranchResponse>(&v1::RepositoryService::Stub::DeleteBranch,
                                                                             del_branch, id),
                 "topic\0x"s, "is not a valid branch name");
  v1::DeleteTagRequest del_tag;
  del_tag.set_name("v1\0x"s);
  expect_refused(
      srv.call<v1::DeleteTagRequest, v1::DeleteTagResponse>(&v1::RepositoryService::Stub::DeleteTag, del_tag, id),
      "v1\0x"s, "is not a valid tag name.");
  v1::RemoveRemoteRequest del_remote;
  del_remote.set_name("origin\0x"s);
  expect_refused(srv.call<v1::RemoveRemoteRequest, v1::RemoveRemoteResponse>(&v1::RepositoryService::Stub::RemoveRemote,
                                                                             del_remote, id),
                 "origin\0x"s, "is not a valid remote name");
  v1::RenameBranchRequest rename;
  rename.set_name("topic\0x"s);
  rename.set_new_name("fine");
  expect_refused(srv.call<v1::RenameBranchRequest, v1::RenameBranchResponse>(&v1::RepositoryService::Stub::RenameBranch,
                                                                             rename, id),
                 "topic\0x"s, "is not a valid branch name");
  v1::CreateBranchRequest from_cut;
  from_cut.set_name("fine");
  from_cut.set_start_point("topic\0x"s);
  auto st = srv.call<v1::CreateBranchRequest, v1::CreateBranchResponse>(&v1::RepositoryService::Stub::CreateBranch,
                                                                        from_cut, id);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << st.error_message();
  v1::CheckoutRequest checkout;
  checkout.set_target("topic\0x"s);
  st = srv.call<v1::CheckoutRequest, v1::CheckoutResponse>(&v1::RepositoryService::Stub::Checkout, checkout, id);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << st.error_message();
  EXPECT_EQ(git(r.repo, {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
  EXPECT_EQ(refs_of(r.repo), before);
}

}  // namespace
}  // namespace ostrel::git_core::refs
