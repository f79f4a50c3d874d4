#include "service/credential_server.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"

namespace ostrel::cred::service {
namespace {

namespace v1 = gitclient::v1;

bool known_kind(std::int32_t kind) { return kind >= 0 && kind <= 4; }

grpc::Status not_found() { return grpc::Status(grpc::StatusCode::NOT_FOUND, "credential not found"); }

std::vector<metadata::CredentialMetaRecord>::iterator find_record(std::vector<metadata::CredentialMetaRecord>& records,
                                                        const std::string& id) {
  return std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.id == id; });
}

}  // namespace

v1::CredentialMetadata record_to_proto(const metadata::CredentialMetaRecord& r) {
  v1::CredentialMetadata m;
  m.set_id(r.id);
  m.set_label(r.label);
  m.set_username(r.username);
  m.set_kind(static_cast<v1::CredentialKind>(known_kind(r.kind) ? r.kind : 0));
  m.set_created_at_unix(r.created_at);
  m.set_updated_at_unix(r.updated_at);
  m.set_service(r.service);
  m.set_host(r.host);
  return m;
}

grpc::Status CredentialServer::ListCredentials(grpc::ServerContext*, const v1::ListCredentialsRequest*,
                                               v1::ListCredentialsResponse* out) {
  std::vector<metadata::CredentialMetaRecord> copy;
  {
    std::lock_guard lock(mu_);
    copy = records_;
  }
  std::stable_sort(copy.begin(), copy.end(),
                   [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
  for (const auto& r : copy) *out->add_items() = record_to_proto(r);
  return grpc::Status::OK;
}

grpc::Status CredentialServer::SaveCredential(grpc::ServerContext*, const v1::SaveCredentialRequest* req,
                                              v1::CredentialMetadata* out) {
  if (!req->has_credential()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "credential is required");
  const std::string secret(trim_unicode_white_space(req->secret()));
  v1::CredentialMetadata cred = req->credential();
  if (trim_unicode_white_space(cred.label()).empty())
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "label is required");
  if (secret.empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "secret is required");

  const std::uint64_t now = store::now_millis();
  if (!known_kind(cred.kind())) cred.set_kind(v1::CREDENTIAL_KIND_UNSPECIFIED);
  if (cred.id().empty()) {
    cred.set_id(new_uuid_v4());
    cred.set_created_at_unix(now);
  } else if (cred.created_at_unix() == 0) {
    cred.set_created_at_unix(now);
  }
  cred.set_updated_at_unix(now);

  // The keychain is written before the lock is taken, so a slow keychain never holds up listing.
  try {
    runtime_->store_secret(cred.id(), secret);
  } catch (const store::StorageError& e) {
    return grpc::Status(grpc::StatusCode::INTERNAL, std::string("Failed to store secret: ") + e.what());
  }

  std::lock_guard lock(mu_);
  if (auto it = find_record(records_, cred.id()); it != records_.end()) {
    it->label = cred.label();
    it->username = cred.username();
    it->kind = cred.kind();
    it->service = cred.service();
    it->host = cred.host();
    it->updated_at = now;
  } else {
    records_.push_back({cred.id(), cred.label(), cred.username(), cred.kind(), cred.created_at_unix(), now,
                        cred.service(), cred.host()});
  }
  try {
    metadata::persist_metadata(runtime_->run_dir(), records_);
  } catch (const std::exception& e) {
    return grpc::Status(grpc::StatusCode::INTERNAL, std::string("Failed to persist metadata: ") + e.what());
  }
  *out = cred;
  return grpc::Status::OK;
}

grpc::Status CredentialServer::DeleteCredential(grpc::ServerContext*, const v1::DeleteCredentialRequest* req,
                                                v1::CredentialMetadata* out) {
  std::lock_guard lock(mu_);
  auto it = find_record(records_, req->id());
  if (it == records_.end()) return not_found();
  metadata::CredentialMetaRecord removed = *it;
  records_.erase(it);
  try {
    metadata::persist_metadata(runtime_->run_dir(), records_);
  } catch (const std::exception& e) {
    return grpc::Status(grpc::StatusCode::INTERNAL, std::string("Failed to persist metadata: ") + e.what());
  }
  try {
    runtime_->store().delete_secret(removed.id);
  } catch (const store::StorageError& e) {
    spdlog::warn("Failed to delete keyring entry, removing fallback file id={} error={}", removed.id, e.what());
  }
  runtime_->remove_fallback_file(removed.id);
  *out = record_to_proto(removed);
  return grpc::Status::OK;
}

grpc::Status CredentialServer::RevealCredential(grpc::ServerContext*, const v1::RevealCredentialRequest* req,
                                                v1::CredentialSecret* out) {
  metadata::CredentialMetaRecord record;
  {
    std::lock_guard lock(mu_);
    auto it = find_record(records_, req->id());
    if (it == records_.end()) return not_found();
    record = *it;
  }
  try {
    out->set_secret(runtime_->read_secret(record.id));
  } catch (const store::StorageError& e) {
    return grpc::Status(grpc::StatusCode::INTERNAL, std::string("Failed to read secret: ") + e.what());
  }
  *out->mutable_credential() = record_to_proto(record);
  return grpc::Status::OK;
}

grpc::Status CredentialServer::GetCredentialStorageStatus(grpc::ServerContext*,
                                                          const v1::GetCredentialStorageStatusRequest*,
                                                          v1::CredentialStorageStatus* out) {
  store::StorageStatus status = runtime_->probe_secure_storage_status();
  out->set_available(status.available);
  out->set_message(status.message);
  out->set_detail(status.detail);
  return grpc::Status::OK;
}

}  // namespace ostrel::cred::service
