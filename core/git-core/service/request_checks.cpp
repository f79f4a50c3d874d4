/*
 * Judges request values and repository failures as gRPC statuses. The two refuse functions return
 * a status to answer with, or nothing when the value passes, while resolve_repo turns an id into a
 * path. with_revision_code works after a failure: it resolves the revisions again to find a more
 * exact code.
 */
#include "context/request_checks.h"

#include <git2.h>

#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "ostrel/git/ref_names.h"
#include "repo/registry.h"

namespace ostrel::git_core::service {

std::optional<grpc::Status> refuse_request_path(const std::string& path) {
  // A std::string can hold a NUL, but a C path call stops there: "/a", NUL, "b" would be opened as
  // "/a".
  if (path.find('\0') != std::string::npos)
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "path must not contain a NUL byte");
  if (!path.empty() && !std::filesystem::path(path).is_absolute())
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "path must be absolute: " + bounded_quote(path));
  return std::nullopt;
}

std::optional<grpc::Status> refuse_ref_name(const std::string& name) {
  const std::string trimmed(trim_unicode_white_space(name));
  // Blank names pass, and only the trimmed text is judged: the caller's string keeps its white
  // space.
  if (trimmed.empty() || git::is_valid_refname(trimmed, true)) return std::nullopt;
  return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                      "the given reference name '" + git::escaped_name(trimmed) + "' is not valid");
}

grpc::StatusCode revision_failure_code(int rc, grpc::StatusCode otherwise) {
  if (rc == GIT_ENOTFOUND) return grpc::StatusCode::NOT_FOUND;
  if (rc == GIT_EINVALIDSPEC || rc == GIT_EAMBIGUOUS || rc == GIT_EPEEL) return grpc::StatusCode::INVALID_ARGUMENT;
  return otherwise;
}

grpc::Status with_revision_code(const grpc::Status& st, const std::filesystem::path& repo,
                                const std::vector<std::string>& revisions) {
  if (st.error_code() != grpc::StatusCode::INTERNAL) return st;
  auto opened = open_repository(repo);
  if (!opened) return st;
  // The first revision that fails decides the code: GIT_EAMBIGUOUS gives INVALID_ARGUMENT, an
  // unlisted error stays INTERNAL. Message and details are kept, and st comes back unchanged when
  // every revision resolves.
  for (const std::string& revision : revisions) {
    if (revision.empty()) continue;
    git_object* obj = nullptr;
    int rc = git_revparse_single(&obj, opened->get(), revision.c_str());
    git_object_free(obj);
    git_error_clear();
    if (rc != 0)
      return grpc::Status(revision_failure_code(rc, st.error_code()), st.error_message(), st.error_details());
  }
  return st;
}

grpc::Status bounded_status(const grpc::Status& s) {
  if (s.error_message().size() <= kStatusTextLimit) return s;
  return grpc::Status(s.error_code(), bounded_quote(s.error_message(), kStatusTextLimit), s.error_details());
}

grpc::Status resolve_repo(ServiceContext& ctx, const gitclient::v1::RepoId* id, const RepoCheckTexts& texts,
                          RepoRef* out) {
  if (id == nullptr) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, texts.missing);
  auto path = repo::repo_path_from_id(ctx, id->value());
  if (!path) return grpc::Status(grpc::StatusCode::NOT_FOUND, texts.unknown);
  // out is written only once both checks have passed.
  out->id = id->value();
  out->path = std::move(*path);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
