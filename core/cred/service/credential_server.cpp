/*
 * Answers the credential calls by keeping two stores in step: descriptions in records_ and its
 * file, secrets in the keychain behind runtime_. mu_ guards records_ together with the file
 * rewrite; listing and revealing copy what they need under it and do the slower work after
 * releasing it. A save writes the secret first and the description last, and a delete goes the
 * other way round. In both, a pending marker is on disk before either store changes, and the
 * constructor settles those a crash left behind.
 */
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

// The page and git's credential helper see these texts; the code stays INTERNAL whatever the
// cause, as callers expect.
grpc::Status internal(std::string_view context, const Error& e) {
  return grpc::Status(grpc::StatusCode::INTERNAL, std::string(context) + e.message);
}
grpc::Status persist_failed(const Error& e) { return internal("Failed to persist metadata: ", e); }

// The iterator holds only while mu_ does, as a save or delete may move or erase elements.
std::vector<metadata::CredentialMetaRecord>::iterator find_record(std::vector<metadata::CredentialMetaRecord>& records,
                                                                  const std::string& id) {
  return std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.id == id; });
}

}  // namespace

CredentialServer::CredentialServer(std::shared_ptr<const store::CredentialRuntime> runtime,
                                   std::vector<metadata::CredentialMetaRecord> records)
    : runtime_(std::move(runtime)), records_(std::move(records)) {
  // No lock is needed, as no other thread can know this object yet. A marked id found in records_
  // keeps its secret.
  runtime_->settle_pending([&](const std::string& id) { return find_record(records_, id) != records_.end(); });
}

bool is_plain_credential_id(std::string_view id) {
  // ".." is refused anywhere in the id, so "a..b" fails while "v1.2" passes.
  if (id.empty() || id == "." || id == ".." || id.find("..") != std::string_view::npos) return false;
  // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and be refused as control characters.
  for (unsigned char c : id) {
    if (c < 0x20 || c == 0x7f || c == '/') return false;
  }
  return true;
}

v1::CredentialMetadata record_to_proto(const metadata::CredentialMetaRecord& r) {
  v1::CredentialMetadata m;
  m.set_id(r.id);
  m.set_label(r.label);
  m.set_username(r.username);
  // A kind outside 0 to 4, which the file may hold, is shown as 0; the stored record keeps its
  // number.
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
  // Newest change first; records with the same updated_at keep their order in records_.
  std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
  for (const auto& r : copy) *out->add_items() = record_to_proto(r);
  return grpc::Status::OK;
}

grpc::Status CredentialServer::SaveCredential(grpc::ServerContext*, const v1::SaveCredentialRequest* req,
                                              v1::CredentialMetadata* out) {
  if (!req->has_credential()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "credential is required");
  // Stored byte for byte: white space at either end can be part of a secret.
  const std::string& secret = req->secret();
  v1::CredentialMetadata cred = req->credential();
  // Trimmed for the test only: the label is stored with the spaces it came with.
  if (trim_unicode_white_space(cred.label()).empty())
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "label is required");
  if (is_blank(secret)) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "secret is required");
  if (!cred.id().empty() && !is_plain_credential_id(cred.id()))
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, kNotPlainIdText);

  const std::uint64_t now = store::now_millis();
  if (!known_kind(cred.kind())) cred.set_kind(v1::CREDENTIAL_KIND_UNSPECIFIED);
  if (cred.id().empty()) {
    cred.set_id(new_uuid_v4());
    cred.set_created_at_unix(now);
  } else if (cred.created_at_unix() == 0) {
    // A caller that names its own id may also bring a creation time; 0 counts as not given.
    cred.set_created_at_unix(now);
  }
  cred.set_updated_at_unix(now);

  // The keychain is written before the lock is taken, so a slow keychain never holds up listing.
  // The pending marker lets start-up remove a secret whose metadata a crash kept from being written.
  auto marker = runtime_->mark_pending(cred.id());
  if (!marker) return persist_failed(marker.error());
  // Removes the marker on each way out from here on. The lock below is declared later and so
  // released first, which keeps this file removal from holding up other calls.
  struct ClearMarker {
    const store::CredentialRuntime& runtime;
    const std::filesystem::path& marker;
    ~ClearMarker() { runtime.clear_pending(marker); }
  } clear_marker{*runtime_, *marker};
  if (auto stored = runtime_->store_secret(cred.id(), secret); !stored)
    return internal("Failed to store secret: ", stored.error());

  std::lock_guard lock(mu_);
  // Looked up only now, under the lock, since the list may have changed during the keychain write.
  // An update leaves the record's created_at alone, so the time of the first save stays.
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
  if (auto persisted = metadata::persist_metadata(runtime_->run_dir(), records_); !persisted)
    return persist_failed(persisted.error());
  *out = cred;
  return grpc::Status::OK;
}

grpc::Status CredentialServer::DeleteCredential(grpc::ServerContext*, const v1::DeleteCredentialRequest* req,
                                                v1::CredentialMetadata* out) {
  // Held to the end, unlike in SaveCredential, so no other call can change records_ or the file
  // between the lookup and the reply.
  std::lock_guard lock(mu_);
  auto it = find_record(records_, req->id());
  if (it == records_.end()) return not_found();
  // A copy, because erase ends the iterator and the record is still needed for the keychain, the
  // fallback file and the reply.
  metadata::CredentialMetaRecord removed = *it;
  // The metadata goes first (nothing listed without its secret); the marker lets start-up finish
  // the keychain delete should a crash come between the two.
  auto marker = runtime_->mark_pending(removed.id);
  if (!marker) return persist_failed(marker.error());
  records_.erase(it);
  if (auto persisted = metadata::persist_metadata(runtime_->run_dir(), records_); !persisted) {
    runtime_->clear_pending(*marker);
    return persist_failed(persisted.error());
  }
  if (auto deleted = runtime_->store().delete_secret(removed.id); !deleted)
    spdlog::warn("Failed to delete keyring entry, removing fallback file id={} error={}", removed.id,
                 deleted.error().message);
  // Tried even when the keychain delete failed, so that a leftover plaintext file does not depend
  // on the keychain to go.
  runtime_->remove_fallback_file(removed.id);
  runtime_->clear_pending(*marker);
  *out = record_to_proto(removed);
  return grpc::Status::OK;
}

grpc::Status CredentialServer::RevealCredential(grpc::ServerContext*, const v1::RevealCredentialRequest* req,
                                                v1::CredentialSecret* out) {
  metadata::CredentialMetaRecord record;
  {
    std::lock_guard lock(mu_);
    // An id that records_ does not list stops here and does not reach the keychain. The record is
    // copied so that the keychain read runs without the lock.
    auto it = find_record(records_, req->id());
    if (it == records_.end()) return not_found();
    record = *it;
  }
  auto secret = runtime_->read_secret(record.id);
  if (!secret) return internal("Failed to read secret: ", secret.error());
  out->set_secret(std::move(*secret));
  *out->mutable_credential() = record_to_proto(record);
  return grpc::Status::OK;
}

// Unavailable storage is reported in the fields, with status OK. A call is not a pure read: the
// probe writes to the keychain and deletes its item again.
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
