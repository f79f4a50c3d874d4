#include "service/request_checks.h"

#include "ostrel/common/text.h"
#include "repo/registry.h"

namespace ostrel::git_core::service {

grpc::Status bounded_status(const grpc::Status& s) {
  if (s.error_message().size() <= kStatusTextLimit) return s;
  return grpc::Status(s.error_code(), bounded_quote(s.error_message(), kStatusTextLimit), s.error_details());
}

grpc::Status resolve_repo(ServiceContext& ctx, const gitclient::v1::RepoId* id, const RepoCheckTexts& texts,
                          RepoRef* out) {
  if (id == nullptr) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, texts.missing);
  auto path = repo::repo_path_from_id(ctx, id->value());
  if (!path) return grpc::Status(grpc::StatusCode::NOT_FOUND, texts.unknown);
  out->id = id->value();
  out->path = std::move(*path);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
