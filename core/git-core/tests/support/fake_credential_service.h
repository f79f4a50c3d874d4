// A credential service with fixed contents, served over the real protocol and token check: what
// our credential helper asks when git needs a login.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core::testing {

class FakeCredentialService final : public gitclient::v1::CredentialService::Service {
 public:
  std::vector<gitclient::v1::CredentialMetadata> listed;
  std::map<std::string, std::string> secrets;
  std::vector<std::string> revealed;
  std::mutex mu;

  grpc::Status ListCredentials(grpc::ServerContext*, const gitclient::v1::ListCredentialsRequest*,
                               gitclient::v1::ListCredentialsResponse* out) override {
    std::lock_guard lock(mu);
    for (const auto& c : listed) *out->add_items() = c;
    return grpc::Status::OK;
  }
  grpc::Status RevealCredential(grpc::ServerContext*, const gitclient::v1::RevealCredentialRequest* req,
                                gitclient::v1::CredentialSecret* out) override {
    std::lock_guard lock(mu);
    revealed.push_back(req->id());
    auto it = secrets.find(req->id());
    if (it == secrets.end()) return grpc::Status(grpc::StatusCode::NOT_FOUND, "credential not found");
    out->set_secret(it->second);
    return grpc::Status::OK;
  }
};

}  // namespace ostrel::git_core::testing
