// Maintenance runs; the reply never carries the status file, which the application reads itself.
#include "maintenance/run.h"
#include "ostrel/common/rpc/status.h"
#include "context/replies.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

// Runs the maintenance tasks picked by four request flags on one repository and answers with a
// finished-operation reply. A repository that does not resolve returns its own status before any
// task starts.
grpc::Status MaintenanceServiceImpl::Run(Ctx*, const MaintenanceRequest* req, OperationProgress* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  maintenance::MaintenanceFlags flags{req->gc(), req->repack(), req->commit_graph(), req->bloom_filters()};
  // Taken by repository id before the tasks start and kept in a local until the method returns, on
  // failure too.
  auto turn = turns_.take(ref.id);
  if (auto r = maintenance::run_maintenance_tasks(ctx_, ref.id, ref.path, flags); !r)
    return bounded_status(grpc::Status(grpc::StatusCode::INTERNAL,
                                       "GIT.MAINTENANCE.FAILED: " + ref.path.string() + " -> " + r.error().message));
  set_operation_done(resp, "maintenance:run");
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
