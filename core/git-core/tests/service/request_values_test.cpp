// Values no caller may send, through a real gRPC server and client: a NUL in any path field, a
// page token past 4 KiB, a reference name git refuses (git check-ref-format is the oracle) and an
// empty folder to open are each refused as INVALID_ARGUMENT, never answered OK or INTERNAL.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/generic_call.h"
#include "context/context.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "tests/support/service_server.h"

namespace ostrel::git_core::service {
namespace {

using namespace testing;
namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace std::chrono_literals;
using namespace std::string_literals;

struct Server : ServiceServer {
  Server() : ServiceServer("request-values-token") {}

  // The id of the repository at `repo`; empty when the open failed.
  std::string open(const fs::path& repo) {
    v1::OpenRepoRequest request;
    request.set_path(repo.string());
    v1::OpenRepoResponse opened;
    grpc::ClientContext ctx;
    if (!v1::RepositoryService::NewStub(channel)->OpenRepo(&ctx, request, &opened).ok()) return "";
    return opened.repo_id().value();
  }

  // A unary call by its method name, as any client would make it.
  grpc::Status call(const std::string& method, const google::protobuf::Message& request) {
    grpc::Slice slice(request.SerializeAsString());
    grpc::ByteBuffer body(&slice, 1), reply;
    return ostrel::testing::generic_unary_call(channel, "/gitclient.v1.RepositoryService/" + method, &body, &reply);
  }
};

template <class Request>
Request with_id(const std::string& id, std::function<void(Request&)> fill) {
  Request r;
  r.mutable_repo_id()->set_value(id);
  fill(r);
  return r;
}

TEST(RequestValues, BadPathsAndPageTokensAreInvalidArguments) {
  Server srv;
  TempDir dir;
  const fs::path repo = dir.path / "r";
  init_repo(repo);
  commit_file(repo, "a.txt", "a\n", "first");
  const std::string id = srv.open(repo);
  ASSERT_FALSE(id.empty());
  const std::string nul_path = "a.txt\0../../etc/passwd"s;
  const std::string absolute_nul = repo.string() + "\0/x"s;
  const std::string long_token(4097, 'p');

  struct Case {
    const char* method;
    std::function<std::unique_ptr<google::protobuf::Message>()> request;
    std::string error;
  };
  auto msg = [](auto m) -> std::unique_ptr<google::protobuf::Message> {
    return std::make_unique<decltype(m)>(std::move(m));
  };
  const std::string nul = "path must not contain a NUL byte";
  const std::string token = "page_token is longer than 4096 bytes";
  const std::vector<Case> cases = {
      {"OpenRepo",
       [&] {
         v1::OpenRepoRequest r;
         r.set_path(absolute_nul);
         return msg(r);
       },
       nul},
      {"InitRepo",
       [&] {
         v1::InitRepoRequest r;
         r.set_path(absolute_nul);
         return msg(r);
       },
       nul},
      {"CloneRepo",
       [&] {
         v1::CloneRequest r;
         r.set_url(repo.string());
         r.set_path(absolute_nul);
         return msg(r);
       },
       nul},
      {"GitStage",
       [&] {
         return msg(with_id<v1::StageRequest>(id, [&](auto& r) {
           r.add_paths("ok.txt");
           r.add_paths(nul_path);
         }));
       },
       nul},
      {"GitUnstage", [&] { return msg(with_id<v1::UnstageRequest>(id, [&](auto& r) { r.add_paths(nul_path); })); },
       nul},
      {"RestorePaths", [&] { return msg(with_id<v1::RestoreRequest>(id, [&](auto& r) { r.add_paths(nul_path); })); },
       nul},
      {"DeletePaths", [&] { return msg(with_id<v1::DeletePathsRequest>(id, [&](auto& r) { r.add_paths(nul_path); })); },
       nul},
      {"GitStageChange",
       [&] { return msg(with_id<v1::StageChangeRequest>(id, [&](auto& r) { r.set_path(nul_path); })); }, nul},
      {"GitDiscardChange",
       [&] { return msg(with_id<v1::DiscardChangeRequest>(id, [&](auto& r) { r.set_path(nul_path); })); }, nul},
      {"GitDiscardHunk",
       [&] { return msg(with_id<v1::DiscardHunkRequest>(id, [&](auto& r) { r.set_path(nul_path); })); }, nul},
      {"GetTreeList", [&] { return msg(with_id<v1::TreeListRequest>(id, [&](auto& r) { r.set_path(nul_path); })); },
       nul},
      {"ResolveConflictFile",
       [&] { return msg(with_id<v1::ResolveConflictFileRequest>(id, [&](auto& r) { r.set_path(nul_path); })); }, nul},
      {"UpdateSubmodule",
       [&] { return msg(with_id<v1::SubmodulePathRequest>(id, [&](auto& r) { r.set_path(nul_path); })); }, nul},
      {"AddSubmodule",
       [&] {
         return msg(with_id<v1::AddSubmoduleRequest>(id, [&](auto& r) {
           r.set_url(repo.string());
           r.set_path(nul_path);
         }));
       },
       nul},
      {"ListBranches",
       [&] { return msg(with_id<v1::ListBranchesRequest>(id, [&](auto& r) { r.set_page_token(long_token); })); },
       token},
      {"ListTags",
       [&] { return msg(with_id<v1::ListTagsRequest>(id, [&](auto& r) { r.set_page_token(long_token); })); }, token},
      // No folder at all: the open's own failure text (it ends in what libgit2 said).
      {"OpenRepo", [&] { return msg(v1::OpenRepoRequest()); }, "GIT.REPO.OPEN_FAILED:  ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + (": " + c.error));
    const grpc::Status st = srv.call(c.method, *c.request());
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << st.error_message();
    if (c.error.ends_with("(")) {
      EXPECT_TRUE(st.error_message().starts_with(c.error)) << st.error_message();
    } else {
      EXPECT_EQ(st.error_message(), c.error);
    }
  }
  // A page token at the limit is read as a token (and refused as a stale one, or taken), not as
  // too long.
  const grpc::Status at_limit = srv.call(
      "ListTags", *msg(with_id<v1::ListTagsRequest>(id, [&](auto& r) { r.set_page_token(std::string(4096, 'p')); })));
  EXPECT_NE(at_limit.error_message(), token);

  // The history is streamed: the same door refuses it.
  auto stub = v1::RepositoryService::NewStub(srv.channel);
  grpc::ClientContext ctx;
  v1::HistoryRequest history = with_id<v1::HistoryRequest>(id, [&](auto& r) { r.set_page_token(long_token); });
  auto reader = stub->GetHistory(&ctx, history);
  v1::HistoryEntry entry;
  while (reader->Read(&entry)) {}
  const grpc::Status st = reader->Finish();
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), token);
}

// A reflog is read for exactly the names git's check-ref-format takes (one-level names allowed,
// as `git reflog` looks short names up under refs/); every other name, one that would lead out of
// the git folder included, is INVALID_ARGUMENT.
TEST(RequestValues, ReflogNamesFollowCheckRefFormat) {
  Server srv;
  TempDir dir;
  const fs::path repo = dir.path / "r";
  init_repo(repo);
  commit_file(repo, "a.txt", "a\n", "first");
  git(repo, {"branch", "topic"});
  const std::string id = srv.open(repo);
  ASSERT_FALSE(id.empty());
  for (const std::string& name :
       {"HEAD"s, "main"s, "refs/heads/topic"s, "topic"s, "../../config"s, "/etc/passwd"s, "refs/../config"s, "a..b"s,
        "x.lock"s, "a b"s, "a~1"s, "a:b"s, "refs/heads/"s, "@"s, "a@{1}"s, "main\0evil"s}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    const bool has_nul = name.find('\0') != std::string::npos;
    const bool git_takes = !has_nul && run({"git", "check-ref-format", "--allow-onelevel", name}, repo).status == 0;
    const grpc::Status st =
        srv.call("ListReflog", *std::make_unique<v1::ListReflogRequest>(
                                   with_id<v1::ListReflogRequest>(id, [&](auto& r) { r.set_ref_name(name); })));
    if (git_takes) {
      EXPECT_TRUE(st.ok()) << st.error_message();
    } else {
      EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << st.error_message();
      EXPECT_TRUE(st.error_message().starts_with("the given reference name '")) << st.error_message();
    }
  }
}

}  // namespace
}  // namespace ostrel::git_core::service
