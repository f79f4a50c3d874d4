// The checks every RepositoryService method runs on its request before any work: the repository id
// is present and registered. One table holds the texts each method family answers.
#pragma once

#include <grpcpp/support/status.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/failure_reason.h"
#include "ostrel/common/rpc/status.h"
#include "context/context.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::service {

// The request-check texts, one set per method family: missing id (INVALID_ARGUMENT), unknown id
// (NOT_FOUND). Callers match on these texts, so each family keeps its own.
struct RepoCheckTexts {
  const char* missing;
  const char* unknown;
};
inline constexpr RepoCheckTexts kSessionRepoTexts{"repo_id is required", "repository not opened in this session"};
inline constexpr RepoCheckTexts kOpenRepoTexts{"repo_id is required", "repo not open"};
inline constexpr RepoCheckTexts kFoundRepoTexts{"repo_id required", "repo not found"};
inline constexpr RepoCheckTexts kTreeRepoTexts{"repo_id", "repo"};
inline constexpr RepoCheckTexts kStashRepoTexts{"repo_id is required", "repository not found"};

// The most an answer's status text may hold (bytes). Errors quote caller text (names, revisions,
// paths, through libgit2 and git); past gRPC's metadata limit the client would see another
// failure than ours.
inline constexpr std::size_t kStatusTextLimit = 4096;

// `s` with its message cut at kStatusTextLimit (at a character, marked as cut).
grpc::Status bounded_status(const grpc::Status& s);

// A domain error as the call's status, carrying the reason its text gives: git says why it failed
// only in words, and the service is the last place that reads them.
inline grpc::Status git_status(const Error& error) { return to_grpc_status(with_git_reason(error)); }
template <class T>
grpc::Status git_status(const Result<T>& result) {
  return result.ok() ? grpc::Status::OK : git_status(result.error());
}

// Nothing when a request's folder path may name a repository folder; else INVALID_ARGUMENT. A NUL
// would cut the path short (naming another folder), and a relative path would be read against the
// service's own working directory. An empty path is left to the caller's own check.
std::optional<grpc::Status> refuse_request_path(const std::string& path);

// Nothing when `name` may name a reference to read (trimmed; empty stands for "HEAD"): git's
// check-ref-format rule with one-level names allowed (short names are looked up under "refs/"),
// which also keeps it inside the git folder ("../../config", "/etc/passwd"). Else
// INVALID_ARGUMENT "the given reference name '<name>' is not valid" (the name escaped).
std::optional<grpc::Status> refuse_ref_name(const std::string& name);

// The code of a failure to read a caller's revision by libgit2's result `rc`: NOT_FOUND for one
// that names nothing, INVALID_ARGUMENT for a text that is no revision, an ambiguous one or one
// that names no commit; `otherwise` for any other failure.
grpc::StatusCode revision_failure_code(int rc, grpc::StatusCode otherwise = grpc::StatusCode::INTERNAL);

// `st` with the code revision_failure_code gives when it failed INTERNAL and one of the caller's
// `revisions` (empty ones aside) cannot be read in the repository at `repo`; its text stays. Looked
// at only after a failure.
grpc::Status with_revision_code(const grpc::Status& st, const std::filesystem::path& repo,
                                const std::vector<std::string>& revisions);

struct RepoRef {
  std::string id;
  std::filesystem::path path;
};

// Resolves a request's repository: `id` null (field absent) -> INVALID_ARGUMENT texts.missing;
// not registered -> NOT_FOUND texts.unknown; else OK with *out filled.
grpc::Status resolve_repo(ServiceContext& ctx, const gitclient::v1::RepoId* id, const RepoCheckTexts& texts,
                          RepoRef* out);

// The same for a request message with an optional `repo_id` field of type RepoId.
template <class Request>
grpc::Status resolve_repo(ServiceContext& ctx, const Request& req, const RepoCheckTexts& texts, RepoRef* out) {
  return resolve_repo(ctx, req.has_repo_id() ? &req.repo_id() : nullptr, texts, out);
}

}  // namespace ostrel::git_core::service
