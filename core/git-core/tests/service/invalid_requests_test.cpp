// Requests that decode but cannot be carried out as asked, sent by a real gRPC client to the real
// ostrel-git-core: each is answered INVALID_ARGUMENT (or NOT_FOUND for a name that names nothing),
// never INTERNAL (which stays for messages that cannot be read at all).
#include <gtest/gtest.h>
#include <grpcpp/generic/generic_stub.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/wait.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core::testing;

namespace {

// The token the other tests of this program give their services: clients read it once a process.
constexpr char kInvalidRequestsToken[] = "frame-test-token";

// The git service binary on a loopback port, with its own run directory.
struct GitCoreUnderTest {
  // Picked before the constructor body runs, because the same number goes into the child's address
  // variable and is then polled until the service listens.
  int port = ::ostrel::testing::free_loopback_port();
  // Handed to the child process as its log, and read back into the exception text when startup
  // fails.
  fs::path log;
  std::unique_ptr<ChildProcess> proc;
  explicit GitCoreUnderTest(const fs::path& dir) : log(dir / "git-core.log") {
    // The variable names the binary to run; when it is unset the bare program name is passed
    // instead.
    const char* bin = std::getenv("OSTREL_GIT_CORE_BIN");
    proc = std::make_unique<ChildProcess>(
        std::vector<std::string>{bin ? bin : "ostrel-git-core"},
        std::vector<std::string>{"OSTREL_RUN_DIR=" + (dir / "run").string(),
                                 std::string("OSTREL_SERVICE_TOKEN=") + kInvalidRequestsToken,
                                 "OSTREL_GIT_CORE_ADDR=127.0.0.1:" + std::to_string(port)},
        log);
    // The constructor returns only once the port answers, so a test can send its first call right
    // away. On failure it throws with the log's contents, which shows the service's own reason
    // instead of a string of failed calls.
    if (!::ostrel::testing::wait_for_loopback_port(port)) throw std::runtime_error("no service: " + slurp(log));
  }
};

// One unary call of `method` ("/package.Service/Method") with the request's bytes as they are.
grpc::Status raw_call(grpc::GenericStub& stub, const std::string& method, const std::string& bytes) {
  grpc::ClientContext ctx;
  // Bounds the wait below: a service that never answers yields DEADLINE_EXCEEDED after 30 seconds,
  // which fails the case instead of hanging the test run.
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  // The bytes bypass the generated message classes, which is what lets a case send a body that no
  // serializer would produce.
  grpc::Slice slice(bytes);
  grpc::ByteBuffer request(&slice, 1), reply;
  std::promise<grpc::Status> done;
  // The callback runs on a gRPC thread and writes to `done` by reference, while the call keeps
  // pointers to `ctx`, `request` and `reply`. All of them are locals, so the function must block
  // on the future until the callback has fired.
  stub.UnaryCall(&ctx, method, grpc::StubOptions(), &request, &reply, [&](grpc::Status s) { done.set_value(s); });
  return done.get_future().get();
}

class InvalidRequests : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, and so before any channel is made here. The final 1
  // overwrites a token already in the environment, since the client must present the same one the
  // child process was given.
  static void SetUpTestSuite() { ::setenv("OSTREL_SERVICE_TOKEN", kInvalidRequestsToken, 1); }
  TempDir tmp;
};

// What a caller got wrong in a request that reads well is INVALID_ARGUMENT; a request that cannot
// be read at all stays INTERNAL with the decoder's own text.
TEST_F(InvalidRequests, DecodableButInvalidIsInvalidArgumentUndecodableStaysInternal) {
  fs::path repo = tmp.path / "repo";
  init_repo(repo);
  // The only commit in the repository; the history checks at the end count on exactly one row.
  commit_file(repo, "a.txt", "a\n", "one");
  GitCoreUnderTest svc(tmp.path);
  auto channel = ostrel::make_backend_channel("127.0.0.1:" + std::to_string(svc.port));
  grpc::GenericStub stub(channel);
  gitclient::v1::OpenRepoRequest open;
  open.set_path(repo.string());
  ostrel::RepositoryServiceClient client(channel);
  gitclient::v1::OpenRepoResponse opened;
  grpc::ClientContext open_ctx;
  // Asserted rather than expected, because every later request carries the id this reply returns.
  ASSERT_TRUE(client.call([&](auto& s) { return s.OpenRepo(&open_ctx, open, &opened); }).ok());
  const std::string id = opened.repo_id().value();

  auto tree_list = [&](const std::string& sha) {
    gitclient::v1::TreeListRequest r;
    r.mutable_repo_id()->set_value(id);
    r.set_commit_sha(sha);
    return r.SerializeAsString();
  };
  // Serves as a valid prefix for the unreadable requests, which append a broken second field. For
  // example, 0x10 is field 2 with wire type 0 (varint) where a text needs wire type 2, and 0x12
  // 0x01 0xff is field 2 as a text of one byte, 0xff, which can't occur in UTF-8.
  const std::string repo_field = tree_list("");  // the repository alone (an empty text is not written)
  struct Case {
    const char* name;
    std::string method;
    std::string bytes;
    grpc::StatusCode code;
    // Only the start of the status message is compared; an empty text accepts any message.
    std::string message_start;
  };
  auto details = [&](const std::string& sha, uint64_t message_offset = 0) {
    gitclient::v1::GetCommitDetailsRequest r;
    r.mutable_repo_id()->set_value(id);
    r.set_commit_sha(sha);
    r.set_message_offset(message_offset);
    return r.SerializeAsString();
  };
  auto branches = [&](int scope, uint32_t limit) {
    gitclient::v1::ListBranchesRequest r;
    r.mutable_repo_id()->set_value(id);
    // The scope arrives as an int so that a number outside the enum, such as 99, can be sent;
    // proto3 enums are open and keep it on the wire.
    r.set_scope(static_cast<gitclient::v1::BranchScope>(scope));
    r.set_limit(limit);
    return r.SerializeAsString();
  };
  // An object that exists but is not a commit, so naming it is an invalid argument rather than
  // something not found. Taking 40 characters keeps the SHA-1 hex id and drops the newline git
  // prints.
  const std::string tree_id = git(repo, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
  const std::string kTree = "/gitclient.v1.RepositoryService/GetTreeList";
  const std::string kDetails = "/gitclient.v1.RepositoryService/GetCommitDetails";
  const std::string kBranches = "/gitclient.v1.RepositoryService/ListBranches";
  const std::string kDetailsFailed = "GIT.COMMIT.DETAILS_FAILED: ";
  // The requests that would change the repository all name a missing revision and must fail, so
  // HEAD stays on the single commit for the cases after them and for the history pages.
  const std::vector<Case> cases = {
      {"tree of a revision that names nothing", kTree, tree_list("no-such-branch"), grpc::StatusCode::NOT_FOUND, ""},
      {"tree of a tree", kTree, tree_list(tree_id), grpc::StatusCode::INVALID_ARGUMENT, ""},
      {"details of an empty revision", kDetails, details(""), grpc::StatusCode::INVALID_ARGUMENT, kDetailsFailed},
      {"details of a revision that names nothing", kDetails, details("no-such-branch"), grpc::StatusCode::NOT_FOUND,
       kDetailsFailed},
      {"details of a tree", kDetails, details(tree_id), grpc::StatusCode::INVALID_ARGUMENT, kDetailsFailed},
      {"details of a commit", kDetails, details("HEAD"), grpc::StatusCode::OK, ""},
      {"message past its end", kDetails, details("HEAD", 1u << 30), grpc::StatusCode::INVALID_ARGUMENT,
       "message_offset is past the end of the message"},
      {"branches of a scope no client knows, any limit", kBranches, branches(99, 4000000000u), grpc::StatusCode::OK,
       ""},
      {"reflog of a branch that has none", "/gitclient.v1.RepositoryService/ListReflog",
       [&] {
         gitclient::v1::ListReflogRequest r;
         r.mutable_repo_id()->set_value(id);
         r.set_ref_name("refs/heads/none");
         return r.SerializeAsString();
       }(),
       grpc::StatusCode::OK, ""},
      {"branch from a revision that names nothing", "/gitclient.v1.RepositoryService/CreateBranch",
       [&] {
         gitclient::v1::CreateBranchRequest r;
         r.mutable_repo_id()->set_value(id);
         r.set_name("new");
         r.set_start_point("no-such-branch");
         return r.SerializeAsString();
       }(),
       grpc::StatusCode::NOT_FOUND, "GIT.BRANCH.CREATE_FAILED: "},
      {"reset to a revision that names nothing, in a mode no client knows", "/gitclient.v1.RepositoryService/GitReset",
       [&] {
         gitclient::v1::GitResetRequest r;
         r.mutable_repo_id()->set_value(id);
         r.set_target("no-such-branch");
         // The unknown mode must not mask the missing target: the expected answer is still
         // NOT_FOUND.
         r.set_mode(static_cast<gitclient::v1::ResetMode>(77));
         return r.SerializeAsString();
       }(),
       grpc::StatusCode::NOT_FOUND, "GIT.RESET.FAILED: "},
      {"cherry-pick of a revision that names nothing", "/gitclient.v1.RepositoryService/GitCherryPick",
       [&] {
         gitclient::v1::GitCherryPickRequest r;
         r.mutable_repo_id()->set_value(id);
         r.set_commit("no-such-branch");
         return r.SerializeAsString();
       }(),
       grpc::StatusCode::NOT_FOUND, "GIT.CHERRY_PICK.FAILED: "},
      {"empty revision", kTree, tree_list(""), grpc::StatusCode::INVALID_ARGUMENT,
       "failed to parse revision specifier"},
      {"revision that is no revision", kTree, tree_list("HEAD@{"), grpc::StatusCode::INVALID_ARGUMENT,
       "failed to parse revision specifier"},
      {"no repository", kTree, gitclient::v1::TreeListRequest().SerializeAsString(), grpc::StatusCode::INVALID_ARGUMENT,
       "repo_id"},
      {"a revision that resolves", kTree, tree_list("HEAD"), grpc::StatusCode::OK, ""},
      // Not readable: the field of a text holds a number, a text holds bytes that are not UTF-8.
      {"wrong wire type", kTree, repo_field + std::string("\x10\x01", 2), grpc::StatusCode::INTERNAL,
       "failed to decode Protobuf message: TreeListRequest.commit_sha: invalid wire type"},
      {"text not UTF-8", kTree, repo_field + std::string("\x12\x01\xff", 3), grpc::StatusCode::INTERNAL,
       "failed to decode Protobuf message: TreeListRequest.commit_sha: invalid string value"},
  };
  for (const Case& c : cases) {
    // Names the case in any failure. The checks below are EXPECTs, so one wrong answer doesn't
    // stop the remaining cases.
    SCOPED_TRACE(c.name);
    auto st = raw_call(stub, c.method, c.bytes);
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    // With a start position of 0, rfind can match only at the very beginning: it returns 0 for a
    // prefix and npos otherwise.
    EXPECT_EQ(st.error_message().rfind(c.message_start, 0), 0u) << st.error_message();
  }

  // History pages stream: the status comes at the stream's end, with git's text for a listing
  // that cannot be made, and the caller's mistakes told apart from the service's failures.
  struct Page {
    const char* name;
    // Left empty in the rows that test the page token, so the token alone decides the outcome.
    std::string revision;
    std::string token;
    uint32_t limit;
    grpc::StatusCode code;
  };
  // A token that is a plain unknown name is answered like an unknown revision, NOT_FOUND, while a
  // malformed token with a known prefix is INVALID_ARGUMENT. The largest limit exceeds a signed
  // 32-bit integer's 2147483647 but fits in uint32.
  const Page pages[] = {
      {"a revision that names nothing", "no-such-branch", "", 0, grpc::StatusCode::NOT_FOUND},
      {"a text that is no revision", "HEAD@{", "", 0, grpc::StatusCode::INVALID_ARGUMENT},
      {"a start token that names nothing", "", "no-such-branch", 0, grpc::StatusCode::NOT_FOUND},
      {"a continuation no page handed out", "", "walk:1:zz:00:rHEAD", 0, grpc::StatusCode::INVALID_ARGUMENT},
      {"a skip that is no count", "", "skip:many", 0, grpc::StatusCode::INVALID_ARGUMENT},
      {"a place that is no place", "", "at:nowhere", 0, grpc::StatusCode::INVALID_ARGUMENT},
      {"the largest limit", "HEAD", "", 4000000000u, grpc::StatusCode::OK},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    gitclient::v1::HistoryRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_revision(p.revision);
    req.set_page_token(p.token);
    req.set_limit(p.limit);
    grpc::ClientContext ctx;
    int rows = 0;
    auto st = client.call([&](auto& s) {
      auto reader = s.GetHistoryBatches(&ctx, req);
      gitclient::v1::HistoryEntryBatch batch;
      while (reader->Read(&batch)) rows += batch.entries_size();
      // Read returns false both at a normal end and on an error, so only Finish, called after the
      // stream is drained, tells the two apart.
      return reader->Finish();
    });
    EXPECT_EQ(st.error_code(), p.code) << st.error_message();
    // Each failure carries the same text, which leaves the status code as the only thing that
    // separates the caller's mistakes.
    if (!st.ok()) { EXPECT_EQ(st.error_message(), "Git log failed"); }
    // A good listing yields the one commit even under the huge limit; a failed one must not have
    // sent any rows before its status.
    EXPECT_EQ(rows, st.ok() ? 1 : 0);
  }
}

}  // namespace
