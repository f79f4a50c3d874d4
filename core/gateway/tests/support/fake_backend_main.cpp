// Stand-in for a backend program in end-to-end tests: listens where the backend named like this
// file would (its own address variable), answers GetRepoEpoch with the epoch in FAKE_BACKEND_EPOCH
// (default 42) and streams two GetStatus updates; everything else is unimplemented.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "ostrel/common/endpoints.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"

namespace {

namespace v1 = gitclient::v1;

class Repo final : public v1::RepositoryService::Service {
 public:
  grpc::Status GetRepoEpoch(grpc::ServerContext*, const v1::GetRepoEpochRequest*,
                            v1::GetRepoEpochResponse* out) override {
    const char* e = std::getenv("FAKE_BACKEND_EPOCH");
    out->set_timestamp(e ? std::atoll(e) : 42);
    return grpc::Status::OK;
  }
  grpc::Status GetStatus(grpc::ServerContext*, const v1::StatusRequest* req,
                         grpc::ServerWriter<v1::StatusUpdate>* w) override {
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
  std::string name = std::filesystem::path(argv[0]).filename().string();
  auto it = std::find_if(ostrel::kBackendEndpoints.begin(), ostrel::kBackendEndpoints.end(),
                         [&](const ostrel::ServiceEndpoint* e) { return e->program == name; });
  if (it == ostrel::kBackendEndpoints.end()) {
    std::cerr << "fake backend: unknown program name " << name << "\n";
    return 2;
  }
  std::string addr = ostrel::grpc_target(ostrel::listen_address_from_env(**it));
  Repo repo;
  auto server = ostrel::start_backend_server(addr, {&repo});
  if (!server) {
    std::cerr << "fake backend " << name << ": " << server.error().message << "\n";
    return 1;
  }
  (*server)->Wait();
  return 0;
}
