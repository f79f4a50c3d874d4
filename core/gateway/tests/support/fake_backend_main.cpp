// Stand-in for a backend program in end-to-end tests: listens where the backend named like this
// file would (its own address variable), answers GetRepoEpoch with the epoch in FAKE_BACKEND_EPOCH
// (default 42) and streams two GetStatus updates; everything else is unimplemented.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "ostrel/common/rpc.h"

namespace {

namespace v1 = gitclient::v1;

class Repo final : public v1::RepositoryService::Service {
 public:
  grpc::Status GetRepoEpoch(grpc::ServerContext*, const v1::GetRepoEpochRequest*, v1::GetRepoEpochResponse* out) override {
    const char* e = std::getenv("FAKE_BACKEND_EPOCH");
    out->set_timestamp(e ? std::atoll(e) : 42);
    return grpc::Status::OK;
  }
  grpc::Status GetStatus(grpc::ServerContext*, const v1::StatusRequest* req, grpc::ServerWriter<v1::StatusUpdate>* w) override {
    for (uint64_t seq = 1; seq <= 2; ++seq) {
      v1::StatusUpdate u;
      *u.mutable_repo_id() = req->repo_id();
      u.set_seq(seq);
      w->Write(u);
    }
    return grpc::Status::OK;
  }
};

}  // namespace

int main(int, char** argv) {
  static const std::map<std::string, std::pair<const char*, const char*>> listen = {
      {"ostrel-git-core", {"OSTREL_GIT_CORE_ADDR", "127.0.0.1:60051"}},
      {"ostrel-diff-engine", {"OSTREL_DIFF_ENGINE_ADDR", "127.0.0.1:60052"}},
      {"ostrel-indexer", {"OSTREL_INDEXER_ADDR", "127.0.0.1:60053"}},
      {"ostrel-search", {"OSTREL_SEARCH_ADDR", "127.0.0.1:60054"}},
      {"ostrel-cred", {"OSTREL_CRED_ADDR", "127.0.0.1:60058"}},
      {"ostrel-ai-engine", {"OSTREL_AI_ENGINE_ADDR", "127.0.0.1:60056"}},
  };
  std::string name = std::filesystem::path(argv[0]).filename().string();
  auto it = listen.find(name);
  if (it == listen.end()) {
    std::cerr << "fake backend: unknown program name " << name << "\n";
    return 2;
  }
  const char* env = std::getenv(it->second.first);
  std::string addr = ostrel::grpc_target(env ? env : it->second.second);
  Repo repo;
  try {
    auto server = ostrel::start_backend_server(addr, {&repo});
    server->Wait();
  } catch (const std::exception& e) {
    std::cerr << "fake backend " << name << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
