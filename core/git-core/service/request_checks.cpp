#include "service/request_checks.h"

#include "repo/registry.h"

namespace ostrel::git_core::service {

grpc::Status resolve_repo(ServiceContext& g, const gitclient::v1::RepoId* id, const RepoCheckTexts& texts, RepoRef* out) {
  if (id == nullptr) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, texts.missing);
  auto path = repo::repo_path_from_id(g, id->value());
  if (!path) return grpc::Status(grpc::StatusCode::NOT_FOUND, texts.unknown);
  out->id = id->value();
  out->path = std::move(*path);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
