// The gRPC CredentialService: descriptions in memory and in the metadata file, secrets in the keychain.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "store/credential_runtime.h"
#include "metadata/metadata_file.h"
#include "ostrel/common/fifo_mutex.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::cred::service {

inline constexpr char kNotPlainIdText[] = "credential id must not hold NUL, control characters, \"/\" or \"..\"";

// An id the keychain and the run directory both take as it is: no NUL (the keychain would end it
// there and reach another credential), no control characters, no "/" and no "..".
bool is_plain_credential_id(std::string_view id);

gitclient::v1::CredentialMetadata record_to_proto(const metadata::CredentialMetaRecord& record);

class CredentialServer final : public gitclient::v1::CredentialService::Service {
 public:
  // `records` is the metadata file as loaded at start-up. Settles what a crash between a keychain
  // write and the metadata write left behind.
  CredentialServer(std::shared_ptr<const store::CredentialRuntime> runtime,
                   std::vector<metadata::CredentialMetaRecord> records);

  grpc::Status ListCredentials(grpc::ServerContext*, const gitclient::v1::ListCredentialsRequest*,
                               gitclient::v1::ListCredentialsResponse* out) override;
  grpc::Status SaveCredential(grpc::ServerContext*, const gitclient::v1::SaveCredentialRequest* req,
                              gitclient::v1::CredentialMetadata* out) override;
  grpc::Status DeleteCredential(grpc::ServerContext*, const gitclient::v1::DeleteCredentialRequest* req,
                                gitclient::v1::CredentialMetadata* out) override;
  grpc::Status RevealCredential(grpc::ServerContext*, const gitclient::v1::RevealCredentialRequest* req,
                                gitclient::v1::CredentialSecret* out) override;
  grpc::Status GetCredentialStorageStatus(grpc::ServerContext*, const gitclient::v1::GetCredentialStorageStatusRequest*,
                                          gitclient::v1::CredentialStorageStatus* out) override;

 private:
  std::shared_ptr<const store::CredentialRuntime> runtime_;
  // Granted in arrival order; held while a save or delete rewrites the file.
  FifoMutex mu_;
  std::vector<metadata::CredentialMetaRecord> records_;
};

}  // namespace ostrel::cred::service
