// Requests that decode but cannot be carried out as asked, sent by a real gRPC client to the real
// ostrel-git-core: each is answered INVALID_ARGUMENT, never INTERNAL (which stays for messages
// that cannot be read at all).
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
  int port = ::ostrel::testing::free_loopback_port();
  fs::path log;
  std::unique_ptr<ChildProcess> proc;
  explicit GitCoreUnderTest(const fs::path& dir) : log(dir / "git-core.log") {
    const char* bin = std::getenv("OSTREL_GIT_CORE_BIN");
    proc = std::make_unique<ChildProcess>(
        std::vector<std::string>{bin ? bin : "ostrel-git-core"},
        std::vector<std::string>{"OSTREL_RUN_DIR=" + (dir / "run").string(),
                                 std::string("OSTREL_SERVICE_TOKEN=") + kInvalidRequestsToken,
                                 "OSTREL_GIT_CORE_ADDR=127.0.0.1:" + std::to_string(port)},
        log);
    if (!::ostrel::testing::wait_for_loopback_port(port)) throw std::runtime_error("no service: " + slurp(log));
  }
};

// One unary call of `method` ("/package.Service/Method") with the request's bytes as they are.
grpc::Status raw_call(grpc::GenericStub& stub, const std::string& method, const std::string& bytes) {
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  grpc::Slice slice(bytes);
  grpc::ByteBuffer request(&slice, 1), reply;
  std::promise<grpc::Status> done;
  stub.UnaryCall(&ctx, method, grpc::StubOptions(), &request, &reply, [&](grpc::Status s) { done.set_value(s); });
  return done.get_future().get();
}

class InvalidRequests : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::setenv("OSTREL_SERVICE_TOKEN", kInvalidRequestsToken, 1); }
  TempDir tmp;
};

// What a caller got wrong in a request that reads well is INVALID_ARGUMENT; a request that cannot
// be read at all stays INTERNAL with the decoder's own text.
TEST_F(InvalidRequests, DecodableButInvalidIsInvalidArgumentUndecodableStaysInternal) {
  fs::path repo = tmp.path / "repo";
  init_repo(repo);
  commit_file(repo, "a.txt", "a\n", "one");
  GitCoreUnderTest svc(tmp.path);
  auto channel = ostrel::make_backend_channel("127.0.0.1:" + std::to_string(svc.port));
  grpc::GenericStub stub(channel);
  gitclient::v1::OpenRepoRequest open;
  open.set_path(repo.string());
  ostrel::RepositoryServiceClient client(channel);
  gitclient::v1::OpenRepoResponse opened;
  grpc::ClientContext open_ctx;
  ASSERT_TRUE(client.call([&](auto& s) { return s.OpenRepo(&open_ctx, open, &opened); }).ok());
  const std::string id = opened.repo_id().value();

  auto tree_list = [&](const std::string& sha) {
    gitclient::v1::TreeListRequest r;
    r.mutable_repo_id()->set_value(id);
    r.set_commit_sha(sha);
    return r.SerializeAsString();
  };
  const std::string repo_field = tree_list("");  // the repository alone (an empty text is not written)
  struct Case {
    const char* name;
    std::string method;
    std::string bytes;
    grpc::StatusCode code;
    std::string message_start;
  };
  const std::string kTree = "/gitclient.v1.RepositoryService/GetTreeList";
  const std::vector<Case> cases = {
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
    SCOPED_TRACE(c.name);
    auto st = raw_call(stub, c.method, c.bytes);
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    EXPECT_EQ(st.error_message().rfind(c.message_start, 0), 0u) << st.error_message();
  }
}

}  // namespace
