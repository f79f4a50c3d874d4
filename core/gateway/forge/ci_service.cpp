/*
 * Answers CI status queries and re-run requests by resolving the repository to a forge adapter and
 * its path there, then forwarding the call. Adapter errors become gRPC statuses through
 * `map_adapter_error`. A request without a repository id is refused before anything is resolved.
 */
#include "forge/ci_service.h"

#include "forge/forge_text.h"
#include "forge/pull_request_service.h"

namespace ostrel::gateway::forge {

using namespace gitclient::v1;

Result<std::vector<CiCheck>> CiProxy::checks(const RepoId& repo, const std::string& sha) const {
  ResolvedForgeRequest resolved = resolve_repo_forge_request(runtime_, repo.value(), std::nullopt, 0);
  // An empty commit means the tip: the adapter is then asked for "HEAD".
  return resolved.adapter->get_ci_checks(resolved.repo_path, sha.empty() ? "HEAD" : sha);
}

grpc::Status CiProxy::GetStatus(grpc::ServerContext*, const GetStatusRequest* request, GetStatusResponse* reply) {
  if (!request->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"};
  auto found = checks(request->repo_id(), request->sha());
  if (!found.ok()) return map_adapter_error(found.error());
  for (auto& c : *found) *reply->add_checks() = std::move(c);
  reply->set_updated_unix(now_unix());
  return grpc::Status::OK;
}

// Sends a single message and ends the stream; it does not poll, so a client wanting fresh states
// has to call again.
grpc::Status CiProxy::StreamStatus(grpc::ServerContext*, const StreamStatusRequest* request,
                                   grpc::ServerWriter<StreamStatusResponse>* writer) {
  if (!request->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"};
  auto found = checks(request->repo_id(), request->sha());
  if (!found.ok()) return map_adapter_error(found.error());
  StreamStatusResponse item;
  for (auto& c : *found) *item.add_checks() = std::move(c);
  item.set_updated_unix(now_unix());
  if (!writer->Write(item)) return {grpc::StatusCode::INTERNAL, "channel closed"};
  return grpc::Status::OK;
}

grpc::Status CiProxy::ReRun(grpc::ServerContext*, const ReRunRequest* request, ReRunResponse* reply) {
  if (!request->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"};
  ResolvedForgeRequest resolved = resolve_repo_forge_request(runtime_, request->repo_id().value(), std::nullopt, 0);
  if (Result<> done = resolved.adapter->rerun_check(resolved.repo_path, request->check_id()); !done.ok())
    return map_adapter_error(done.error());
  auto* p = reply->mutable_progress();
  // Done means that the forge accepted the request, not that the check has finished running.
  p->set_done(true);
  p->set_seq(1);
  p->set_phase("ci_rerun");
  p->set_percent(100);
  return grpc::Status::OK;
}

}  // namespace ostrel::gateway::forge
