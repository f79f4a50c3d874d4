// The repository service served in this process on a loopback port, one repository opened in it,
// and a client: benchmarks time calls as the gateway makes them, gRPC included. The repositories
// they serve are made by `git fast-import`.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "context/context.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/backend_server.h"

namespace ostrel::git_core::bench {

// A repository made at `repo` from a `git fast-import` stream, with main checked out.
inline void import_repository(const std::filesystem::path& repo, const std::string& stream) {
  using ostrel::git_core::testing::run;
  std::filesystem::create_directories(repo);
  run({"git", "init", "-q", "-b", "main"}, repo);
  auto imported = run({"git", "fast-import", "--quiet"}, repo, stream);
  if (imported.status != 0) throw std::runtime_error("fast-import failed: " + imported.err);
  run({"git", "reset", "-q", "--hard", "main"}, repo);
}

// Opens `repo` in the service behind `client`; its id.
inline std::string open_served_repo(ostrel::RepositoryServiceClient& client, const std::filesystem::path& repo) {
  gitclient::v1::OpenRepoRequest req;
  req.set_path(repo.string());
  gitclient::v1::OpenRepoResponse resp;
  grpc::ClientContext rpc_ctx;
  if (!client.stub().OpenRepo(&rpc_ctx, req, &resp).ok()) throw std::runtime_error("OpenRepo failed");
  return resp.repo_id().value();
}

// One history page, read in batches as the application reads it; the number of its entries,
// and in `next` the token after the last.
inline int served_history_page(ostrel::RepositoryServiceClient& client, const std::string& id, uint32_t limit,
                               const std::string& token, const std::string& revision = {},
                               std::string* next = nullptr) {
  gitclient::v1::HistoryRequest req;
  req.mutable_repo_id()->set_value(id);
  req.set_limit(limit);
  req.set_page_token(token);
  req.set_revision(revision);
  grpc::ClientContext rpc_ctx;
  auto reader = client.stub().GetHistoryBatches(&rpc_ctx, req);
  gitclient::v1::HistoryEntryBatch batch;
  int n = 0;
  while (reader->Read(&batch)) {
    n += batch.entries_size();
    if (next && batch.entries_size() > 0) *next = batch.entries(batch.entries_size() - 1).page_token();
  }
  auto st = reader->Finish();
  if (!st.ok()) throw std::runtime_error(st.error_message());
  return n;
}

struct ServedRepository {
  testing::TempDir run;
  ServiceContext ctx;
  std::unique_ptr<service::RepositoryServiceImpl> svc;
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<ostrel::RepositoryServiceClient> client;
  std::string id;

  explicit ServedRepository(const std::filesystem::path& repo) {
    init_context(ctx, run.path);
    svc = std::make_unique<service::RepositoryServiceImpl>(ctx);
    int port = 0;
    server = ostrel::testing::serve_backend("127.0.0.1:0", {svc.get()}, &port);
    client = std::make_unique<ostrel::RepositoryServiceClient>(
        ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port)));
    id = open_served_repo(*client, repo);
  }
  ~ServedRepository() { server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5)); }

  int history_page(uint32_t limit, const std::string& token, const std::string& revision = {},
                   std::string* next = nullptr) {
    return served_history_page(*client, id, limit, token, revision, next);
  }
  ServedRepository(const ServedRepository&) = delete;
  ServedRepository& operator=(const ServedRepository&) = delete;
};

}  // namespace ostrel::git_core::bench
