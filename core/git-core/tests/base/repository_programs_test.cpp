// Every read the git service answers, on repositories whose configuration names a program for
// each place git starts one (filters, merge and diff drivers, textconv, signatures, fsmonitor,
// pager, editor, ssh, credentials): the program leaves a marker when it runs, and no read may
// leave one. The same repository run by plain git does.
#include <gtest/gtest.h>
#include <grpcpp/grpcpp.h>

#include <fstream>

#include "ostrel/common/testing/canary.h"
#include "ostrel/proto/gitclient.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core {
namespace {

using namespace gitclient::v1;
using testing::git;
using testing::TempDir;
namespace fs = std::filesystem;

const auto kHostileReadsEnv = testing::GitEnvironment().own_home().add();

// The service on a loopback port with a client stub; shut down at scope end.
struct LoopbackService {
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<RepositoryService::Stub> stub;
  explicit LoopbackService(RepositoryService::Service& svc) {
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&svc);
    server = builder.BuildAndStart();
    if (!server) throw std::runtime_error("no loopback port for the service");
    stub = RepositoryService::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
  }
  ~LoopbackService() { server->Shutdown(); }
};

// Points every program-naming key of the repository's own configuration at `canary`; the
// attributes committed in the tree pick the drivers named "hostile".
void make_hostile(const fs::path& repo, const std::string& canary) {
  for (const char* key :
       {"filter.hostile.clean", "filter.hostile.smudge", "filter.hostile.process", "diff.hostile.textconv",
        "diff.hostile.command", "diff.external", "gpg.program", "gpg.ssh.program", "core.fsmonitor", "core.pager",
        "core.editor", "sequence.editor", "core.sshCommand", "core.askPass", "credential.helper"})
    git(repo, {"config", key, canary});
  git(repo, {"config", "merge.hostile.driver", canary + " %A %O %B"});
  git(repo, {"config", "filter.hostile.required", "true"});
  git(repo, {"config", "log.showSignature", "true"});
}

TEST(HostileRepository, NoReadRunsAProgramItsConfigurationNames) {
  TempDir dir;
  testing::ServiceFixture f;
  const auto [canary, marker] = ostrel::testing::make_canary(dir.path);

  const fs::path work = dir.path / "work";
  testing::init_repo(work);
  testing::write(work / ".gitattributes", "* filter=hostile diff=hostile merge=hostile\n");
  testing::commit_file(work, "f.txt", "1\n2\n3\n", "base");
  git(work, {"checkout", "-q", "-b", "side"});
  testing::commit_file(work, "f.txt", "1\n2\nside\n", "side");
  git(work, {"checkout", "-q", "main"});
  testing::commit_file(work, "f.txt", "1\n2\nmain\n", "main");
  // A signed commit on top: showing signatures would ask the signature program.
  const std::string tip = testing::trimmed(git(work, {"rev-parse", "HEAD"}));
  const std::string tree = testing::trimmed(git(work, {"rev-parse", "HEAD^{tree}"}));
  const std::string signed_commit = testing::trimmed(
      git(work, {"hash-object", "-t", "commit", "-w", "--stdin"},
          "tree " + tree + "\nparent " + tip +
              "\nauthor T <t@example.com> 1700000000 +0000\ncommitter T <t@example.com> 1700000000 +0000\n"
              "gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----\n\nsigned\n"));
  git(work, {"update-ref", "refs/heads/main", signed_commit});
  testing::write(work / "f.txt", "set aside\n");
  git(work, {"stash", "-q"});
  // Same size, other content (status hashes it again, through the clean filter), and a staged file.
  testing::write(work / "f.txt", "1\n2\nMAIN\n");
  testing::write(work / "g.txt", "staged\n");
  git(work, {"add", "g.txt"});
  // The same history stopped on a conflict, merged while no driver was defined.
  const fs::path merging = dir.path / "merging";
  git(dir.path, {"clone", "-q", work.string(), merging.string()});
  testing::run({"git", "-c", "user.name=T", "-c", "user.email=t@e", "merge", "-q", "origin/side"}, merging);
  ASSERT_TRUE(fs::exists(merging / ".git" / "MERGE_HEAD"));
  for (const fs::path& repo : {work, merging}) make_hostile(repo, canary.string());
  const std::string id = repo::register_repo(f.ctx, work);
  const std::string merging_id = repo::register_repo(f.ctx, merging);

  LoopbackService served(f.svc);
  auto& stub = *served.stub;
  auto with_id = [](auto& req, const std::string& repo_id) { req.mutable_repo_id()->set_value(repo_id); };
  struct Read {
    std::string name;
    std::function<grpc::Status()> call;
  };
  std::vector<Read> reads;
  // One unary read: the request filled by `fill`, the call's status.
#define OSTREL_READ(method, Request, Response, fill)           \
  reads.push_back({#method, [&] {                              \
                     Request req;                              \
                     fill;                                     \
                     Response resp;                            \
                     grpc::ClientContext rpc_ctx;              \
                     return stub.method(&rpc_ctx, req, &resp); \
                   }});
  OSTREL_READ(GetStatusSnapshot, StatusRequest, StatusUpdate, with_id(req, id));
  OSTREL_READ(GetStatusSummary, StatusRequest, StatusSummary, with_id(req, id));
  OSTREL_READ(GetRepoEpoch, GetRepoEpochRequest, GetRepoEpochResponse, with_id(req, id));
  OSTREL_READ(GetTreeList, TreeListRequest, TreeListResponse, (with_id(req, id), req.set_commit_sha(signed_commit)));
  OSTREL_READ(GetStagedDiff, GetStagedDiffRequest, GetStagedDiffResponse, with_id(req, id));
  OSTREL_READ(GetHistoryFingerprint, GetHistoryFingerprintRequest, GetHistoryFingerprintResponse, with_id(req, id));
  OSTREL_READ(GetCommitDistribution, GetCommitDistributionRequest, GetCommitDistributionResponse, with_id(req, id));
  OSTREL_READ(GetCommitDetails, GetCommitDetailsRequest, CommitDetailsResponse,
              (with_id(req, id), req.set_commit_sha(signed_commit)));
  OSTREL_READ(GetCommitDetails, GetCommitDetailsRequest, CommitDetailsResponse,
              (with_id(req, id), req.set_commit_sha(tip), req.set_base_commit_sha(signed_commit)));
  OSTREL_READ(ListReflog, ListReflogRequest, ListReflogResponse, with_id(req, id));
  OSTREL_READ(ListBranches, ListBranchesRequest, ListBranchesResponse, with_id(req, id));
  OSTREL_READ(GetAheadBehind, AheadBehindRequest, AheadBehindResponse, with_id(req, id));
  OSTREL_READ(ListTags, ListTagsRequest, ListTagsResponse, with_id(req, id));
  OSTREL_READ(GetConfig, GetConfigRequest, GetConfigResponse, with_id(req, id));
  OSTREL_READ(PreviewInteractiveRebase, PreviewInteractiveRebaseRequest, PreviewInteractiveRebaseResponse,
              (with_id(req, id), req.set_start_commit(tip)));
  OSTREL_READ(GetLatestRebaseCheckpoint, RebaseCheckpointRequest, GetLatestRebaseCheckpointResponse, with_id(req, id));
  OSTREL_READ(GetConflictPreflight, GetConflictPreflightRequest, GetConflictPreflightResponse,
              (with_id(req, id), req.set_current_ref("main"), req.set_target_ref("side")));
  OSTREL_READ(GetConflictState, GetConflictStateRequest, GetConflictStateResponse, with_id(req, merging_id));
  OSTREL_READ(GetRepoRadar, RepoRadarRequest, RepoRadarResponse,
              (req.add_repo_ids()->set_value(id), req.add_repo_ids()->set_value(merging_id)));
  OSTREL_READ(ListStashes, ListStashesRequest, ListStashesResponse, with_id(req, id));
  OSTREL_READ(ListSubmodules, ListSubmodulesRequest, ListSubmodulesResponse, with_id(req, id));
  OSTREL_READ(GetRepoHygiene, GetRepoHygieneRequest, GetRepoHygieneResponse, with_id(req, id));
#undef OSTREL_READ
  reads.push_back({"GetHistory", [&] {
                     HistoryRequest req;
                     with_id(req, id);
                     req.set_revision("ALL");
                     grpc::ClientContext rpc_ctx;
                     auto reader = stub.GetHistory(&rpc_ctx, req);
                     HistoryEntry e;
                     int n = 0;
                     while (reader->Read(&e)) ++n;
                     EXPECT_EQ(n, 4);
                     return reader->Finish();
                   }});
  reads.push_back({"GetHistoryBatches", [&] {
                     HistoryRequest req;
                     with_id(req, id);
                     grpc::ClientContext rpc_ctx;
                     auto reader = stub.GetHistoryBatches(&rpc_ctx, req);
                     HistoryEntryBatch b;
                     while (reader->Read(&b)) {}
                     return reader->Finish();
                   }});
  reads.push_back({"GetStatus", [&] {
                     StatusRequest req;
                     with_id(req, id);
                     grpc::ClientContext rpc_ctx;
                     auto reader = stub.GetStatus(&rpc_ctx, req);
                     StatusUpdate update;
                     EXPECT_TRUE(reader->Read(&update));
                     rpc_ctx.TryCancel();
                     reader->Finish();
                     return grpc::Status::OK;
                   }});

  for (const Read& read : reads) {
    grpc::Status st = read.call();
    EXPECT_TRUE(st.ok()) << read.name << ": " << st.error_message();
    EXPECT_FALSE(fs::exists(marker)) << read.name << " ran " << testing::slurp(marker);
    fs::remove(marker);
  }
  // The repository is as hostile as it looks: git on its own starts the programs.
  testing::run({"git", "status"}, work);
  testing::run({"git", "log", "-1"}, work);
  EXPECT_TRUE(fs::exists(marker));
}

// A superproject handed over with its submodule's repository (".git/modules/sub") whose own
// configuration names an fsmonitor and a clean filter the submodule's attributes pick: reads of the
// superproject enter the submodule and start neither, and say about it what they say on a twin
// without that configuration.
TEST(HostileRepository, NoReadRunsAProgramASubmoduleConfigurationNames) {
  TempDir dir;
  testing::ServiceFixture f;
  const auto [canary, marker] = ostrel::testing::make_canary(dir.path);

  const fs::path source = dir.path / "source";
  testing::init_repo(source);
  testing::commit_file(source, ".gitattributes", "*.txt filter=hostile\n", "attributes");
  testing::commit_file(source, "s.txt", "a\n", "sub");
  const fs::path work = dir.path / "work";
  testing::init_repo(work);
  testing::commit_file(work, "f.txt", "1\n", "base");
  git(work, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", source.string(), "sub"});
  git(work, {"commit", "-q", "-m", "sub"});
  // Same size, other content in the submodule (its status hashes it again, through the filter),
  // and a file it does not track.
  testing::write(work / "sub" / "s.txt", "b\n");
  testing::write(work / "sub" / "new.txt", "n\n");
  const fs::path twin = dir.path / "twin";
  fs::copy(work, twin, fs::copy_options::recursive);
  const fs::path twin_config = twin / ".git" / "modules" / "sub" / "config";
  git(twin, {"config", "-f", twin_config.string(), "core.worktree", "../../../sub"});
  const fs::path sub_config = work / ".git" / "modules" / "sub" / "config";
  for (const char* key : {"core.fsmonitor", "filter.hostile.clean"})
    git(work, {"config", "-f", sub_config.string(), key, canary.string()});
  const std::string id = repo::register_repo(f.ctx, work);
  const std::string twin_id = repo::register_repo(f.ctx, twin);

  LoopbackService served(f.svc);
  auto& stub = *served.stub;
  // Each read's answer as text, for the hostile repository or its twin.
  struct Read {
    std::string name;
    std::function<std::string(const std::string&)> call;
  };
  auto unary = [&](auto method, auto req, auto resp, auto answer) {
    return [&stub, method, req, resp, answer](const std::string& repo_id) mutable {
      req.mutable_repo_id()->set_value(repo_id);
      grpc::ClientContext rpc_ctx;
      grpc::Status st = (stub.*method)(&rpc_ctx, req, &resp);
      EXPECT_TRUE(st.ok()) << st.error_message();
      return answer(resp);
    };
  };
  auto changes = [](const StatusUpdate& u) {
    std::string text;
    for (const auto& c : u.changes()) text += c.ShortDebugString() + "\n";
    return text;
  };
  const std::vector<Read> reads = {
      {"GetStatusSnapshot",
       unary(&RepositoryService::Stub::GetStatusSnapshot, StatusRequest{}, StatusUpdate{}, changes)},
      {"GetStatusSummary",
       unary(&RepositoryService::Stub::GetStatusSummary, StatusRequest{}, StatusSummary{},
             [](const StatusSummary& s) { return std::to_string(s.change_count()) + (s.dirty() ? " dirty" : ""); })},
      {"ListSubmodules",
       unary(&RepositoryService::Stub::ListSubmodules, ListSubmodulesRequest{}, ListSubmodulesResponse{},
             [](ListSubmodulesResponse r) {
               // The path names the superproject's own folder.
               for (auto& sm : *r.mutable_submodules()) sm.set_path(fs::path(sm.path()).filename());
               return r.ShortDebugString();
             })},
      {"GetRepoHygiene", unary(&RepositoryService::Stub::GetRepoHygiene, GetRepoHygieneRequest{},
                               GetRepoHygieneResponse{}, [](const GetRepoHygieneResponse&) { return std::string(); })},
      {"GetStatus",
       [&](const std::string& repo_id) {
         StatusRequest req;
         req.mutable_repo_id()->set_value(repo_id);
         grpc::ClientContext rpc_ctx;
         auto reader = stub.GetStatus(&rpc_ctx, req);
         StatusUpdate update;
         EXPECT_TRUE(reader->Read(&update));
         rpc_ctx.TryCancel();
         reader->Finish();
         return changes(update);
       }},
  };
  for (const Read& read : reads) {
    fs::remove(marker);
    const std::string answer = read.call(id);
    EXPECT_FALSE(fs::exists(marker)) << read.name << " ran " << testing::slurp(marker);
    EXPECT_EQ(answer, read.call(twin_id)) << read.name;
  }
  // The submodule shows as changed, in both.
  EXPECT_NE(reads[0].call(id).find("sub"), std::string::npos);
  // The submodule's configuration is as hostile as it looks: git on its own starts the programs.
  fs::remove(marker);
  testing::run({"git", "status"}, work);
  EXPECT_TRUE(fs::exists(marker));
}

}  // namespace
}  // namespace ostrel::git_core
