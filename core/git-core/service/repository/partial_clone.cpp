// Partial clone: the remote defaults to "origin"; the filter is git's to judge.
#include "base/git_runner.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "partial/configure.h"
#include "context/replies.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

// Configures a partial clone for one remote of a resolved repository. Remote and filter are
// trimmed and checked first, so the configuring call gets a non-empty filter and a remote name
// that passed both refusals. Bad input answers INVALID_ARGUMENT, a failed configuration INTERNAL.
grpc::Status PartialCloneServiceImpl::Configure(Ctx*, const PartialConfigureRequest* req, OperationProgress* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  std::string remote(trim_unicode_white_space(req->remote()));
  // A remote of white space alone trims to nothing and so takes the default too.
  if (remote.empty()) remote = "origin";
  std::string filter(trim_unicode_white_space(req->filter()));
  if (filter.empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, partial::kFilterRequiredText);
  auto refused = refuse_option_name(remote, "remote name");
  // Runs only if the first check had no objection, so the caller gets the first refusal's text.
  if (!refused) refused = refuse_existing_remote_name(remote);
  if (refused) return bounded_status(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, *refused));
  if (auto r = partial::configure_partial_clone(ctx_, ref.path, remote, filter, req->fetch_now()); !r)
    return bounded_status(grpc::Status(
        grpc::StatusCode::INTERNAL, "GIT.PARTIAL.CONFIGURE_FAILED: " + ref.path.string() + " -> " + r.error().message));
  set_operation_done(resp, "partial:configure");
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
